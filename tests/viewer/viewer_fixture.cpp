#include "viewer_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "screenshot_png.h"
#include "text_reference.h"

void ViewerTest::SetUp() {
    gui::XServer* server = gui::sharedXServer(withWindowManager_);
    ASSERT_NE(server, nullptr) << "no X server for this test";
    char folder[] = "/tmp/polyorb-viewer-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    workingDirectory_ = folder;
    viewer_ = std::make_unique<gui::ViewerApp>(*server);
    ASSERT_TRUE(viewer_->start(POLYORB_PATH, workingDirectory_));
    ASSERT_TRUE(viewer_->capture(current));
}

void ViewerTest::TearDown() {
    if (viewer_ != nullptr) {
        if (HasFailure() && viewer_->lastPicture().width > 0) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::filesystem::create_directories(FAILURE_PICTURE_DIR);
            const std::string path = std::string(FAILURE_PICTURE_DIR) + "/" +
                                     info->test_suite_name() + "." + info->name() + ".png";
            if (writePng(path, viewer_->lastPicture())) {
                std::cerr << "last picture: " << path << "\n";
            }
        }
        viewer_->process().stop();
    }
    if (!workingDirectory_.empty()) {
        std::filesystem::remove_all(workingDirectory_);
    }
}

Picture ViewerTest::pictureAfterKey(const std::string& keyName) {
    const Picture before = current;
    EXPECT_TRUE(viewer().pressKey(keyName));
    EXPECT_TRUE(viewer().waitForChange(before, current))
        << "key " << keyName << " changed nothing on screen";
    return current;
}

bool ViewerTest::waitForFrameOfSize(int width, int height) {
    // The radius line reads the same in every state of the viewer.
    const gui::TextMask radiusLine = gui::referenceText("Radius: 1.000");
    return viewer().waitForPicture(current, [&](const Picture& p) {
        if (p.width != width || p.height != height) {
            return false;
        }
        const gui::TextComparison seen = gui::compareText(p, radiusLine, 1, height - 26);
        return seen.missing == 0 && seen.extra == 0;
    });
}
