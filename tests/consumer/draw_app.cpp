// Links the draw call: without a window it only says so, since draw needs an OpenGL context.
#include <cstdio>

#include <polyorb/polyorb.h>

int main(int argc, char**) {
    const Polyorb sphere(1.0f, 2, false);
    if (argc > 1) {
        sphere.draw();
    }
    std::printf("draw linked: %u triangles\n", sphere.triangleCount());
    return 0;
}
