// libFuzzer target for the picture path: any bytes, as a file, must decode or be refused with a
// one-line reason, and a decoded picture must have the size its buffer says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "load_picture.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One file for the whole run in the temp folder, rewritten for each input.
const std::string& inputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr ? folder : "/tmp") + "/input.XXXXXX";
        const int fd = ::mkstemp(name.data());
        check(fd >= 0);
        ::close(fd);
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data, 1, size, file) == size || size == 0);
    check(std::fclose(file) == 0);
    for (const int needed : {0, 64}) {
        polyorb::LoadedPicture picture;
        std::string error;
        if (polyorb::loadPictureReduced(path, needed, needed / 2, picture, error)) {
            check(error.empty());
            check(picture.width > 0 && picture.height > 0 && picture.reduction >= 1);
            check(picture.rgb.size() ==
                  static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
        } else {
            check(!error.empty() && error.find('\n') == std::string::npos);
            check(picture.rgb.empty());
        }
    }
    return 0;
}
