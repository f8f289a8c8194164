// One viewer per test, started on the test process's own X server and ended after the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scratch_folder.h"
#include "viewer_app.h"
#include "x_server.h"

class ViewerTest : public ::testing::Test {
  protected:
    explicit ViewerTest(bool withWindowManager = false) : withWindowManager_(withWindowManager) {}

    // The viewer runs in an empty folder: without its atlas it draws the sphere lit but
    // untextured, so its pixels are plain grey and known.
    void SetUp() override;
    // Writes the last picture to the build's failure folder when the test failed.
    void TearDown() override;

    gui::ViewerApp& viewer() { return *viewer_; }

    // Presses a key and returns the first frame that differs from the one before it.
    polyorb::Picture pictureAfterKey(const std::string& keyName);

    // Waits, after a resize, for a frame drawn for the new size, recognised by an overlay line
    // at its new place: until then the window may still show the old frame.
    bool waitForFrameOfSize(int width, int height);

    polyorb::Picture current;  // the picture the test last waited for

  private:
    bool withWindowManager_;
    std::unique_ptr<polyorbtest::ScratchFolder> folder_;
    std::string workingDirectory_;
    std::unique_ptr<gui::ViewerApp> viewer_;
};
