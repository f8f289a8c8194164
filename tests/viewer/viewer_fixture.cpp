#include "viewer_fixture.h"

#include "failure_picture.h"
#include "text_reference.h"

using polyorb::Picture;

void ViewerTest::SetUp() {
    gui::XServer* server = gui::sharedXServer(withWindowManager_);
    ASSERT_NE(server, nullptr) << "no X server for this test";
    folder_ = std::make_unique<polyorbtest::ScratchFolder>("polyorb-viewer-test");
    ASSERT_FALSE(folder_->path().empty());
    workingDirectory_ = folder_->path();
    viewer_ = std::make_unique<gui::ViewerApp>(*server);
    ASSERT_TRUE(viewer_->start(POLYORB_PATH, workingDirectory_));
    ASSERT_TRUE(viewer_->capture(current));
}

void ViewerTest::TearDown() {
    if (viewer_ != nullptr) {
        gui::keepPictureOnFailure(viewer_->lastPicture(), FAILURE_PICTURE_DIR);
        viewer_->process().stop();
    }
    folder_.reset();
}

Picture ViewerTest::pictureAfterKey(const std::string& keyName) {
    const Picture before = current;
    EXPECT_TRUE(viewer().pressKey(keyName));
    EXPECT_TRUE(viewer().waitForChange(before, current))
        << "key " << keyName << " changed nothing on screen";
    return current;
}

bool ViewerTest::waitForFrameOfSize(int width, int height) {
    // The window keeps showing the old frame at its top-left corner until a new one comes; the
    // top block hangs from the top edge there too, so only a line that sits on the bottom edge
    // tells the new frame. These two lines read the same in every state of the viewer.
    const gui::TextMask top = gui::referenceText("Radius: 1.000");
    const gui::TextMask bottom = gui::referenceText("Left drag: orbit  Right drag: zoom");
    return viewer().waitForPicture(current, [&](const Picture& p) {
        if (p.width != width || p.height != height) {
            return false;
        }
        // Only the lines' own pixels: in a short window other lines cross them.
        return gui::compareText(p, top, 1, height - 26).missing == 0 &&
               gui::compareText(p, bottom, 1, 1).missing == 0;
    });
}
