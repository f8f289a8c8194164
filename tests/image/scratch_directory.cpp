#include "scratch_directory.h"

#include <unistd.h>

#include <string>

void InScratchDirectory::SetUp() {
    previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "image_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    std::filesystem::current_path(directory);
}

void InScratchDirectory::TearDown() {
    std::filesystem::current_path(previous);
    if (!directory.empty()) {
        std::filesystem::remove_all(directory);
    }
}
