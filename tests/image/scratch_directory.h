// A fixture that runs each test in a fresh directory of its own, the working directory while the
// test runs: ctest runs the test processes side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

class InScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory;

  private:
    std::filesystem::path previous;
};
