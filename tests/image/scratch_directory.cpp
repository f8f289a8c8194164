/*
 * Runs each test inside a new scratch folder, then restores the previous working directory.
 */
#include "scratch_directory.h"

void InScratchDirectory::SetUp() {
    // Saved first, because TearDown runs even if the assertion below fails.
    previous = std::filesystem::current_path();
    folder = std::make_unique<polyorbtest::ScratchFolder>("image_test");
    ASSERT_FALSE(folder->path().empty());
    directory = folder->path();
    std::filesystem::current_path(directory);
}

void InScratchDirectory::TearDown() {
    std::filesystem::current_path(previous);
    folder.reset();
}
