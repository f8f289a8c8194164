/*
 * Saves a picture under the running test's name if that test has failed, so it must be called
 * while a test is running.
 */
#include "failure_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "screenshot_png.h"

using polyorb::Picture;
using polyorb::writePng;

namespace gui {

void keepPictureOnFailure(const Picture& picture, const std::string& folder,
                          const std::string& label) {
    // A width of 0 means that no picture was captured.
    if (!::testing::Test::HasFailure() || picture.width == 0) {
        return;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (!label.empty()) {
        name += "-" + label;
    }
    // Parameterised tests have a '/' in their names.
    for (char& c : name) {
        // A slash would be taken for a subfolder: "Sizes/Window.Draws/0" becomes
        // "Sizes_Window.Draws_0".
        c = c == '/' ? '_' : c;
    }
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".png";
    if (writePng(path, picture)) {
        std::cerr << "picture kept: " << path << "\n";
    }
}

}  // namespace gui
