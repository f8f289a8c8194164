// A fixture that runs each test in a fresh directory of its own, the working directory while the
// test runs: ctest runs the test processes side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "scratch_folder.h"

class InScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory;

  private:
    std::unique_ptr<polyorbtest::ScratchFolder> folder;
    std::filesystem::path previous;
};
