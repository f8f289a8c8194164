// Builds the level-3 sphere in both styles and prints the library's version and the counts.
#include <cstdio>

#include <polyorb/polyorb.h>
#include <polyorb/version.h>

int main() {
    std::printf("Polyorb %s\n", polyorb::version);
    for (const bool smooth : {false, true}) {
        const Polyorb sphere(1.0f, 3, smooth);
        std::printf("%s level %d: %u triangles, %u vertices, %zu wire indices\n",
                    smooth ? "smooth" : "flat", sphere.subdivision, sphere.triangleCount(),
                    sphere.vertexCount(), sphere.wireIndices.size());
    }
    return 0;
}
