#include "viewer_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_app.h"
#include "x_server.h"

using polyorb::Picture;

ViewerRun runViewer(const std::string& folder, int dragX, int dragY,
                    const std::vector<std::string>& keys, long addressLimitKiB,
                    const std::vector<std::string>& arguments, const std::string& program) {
    ViewerRun run;
    gui::XServer* server = gui::sharedXServer(false);
    if (server == nullptr) {
        ADD_FAILURE() << "no X server for this test";
        return run;
    }
    gui::ViewerApp viewer(*server);
    // The shell sets the limit and becomes the viewer, whose program path stays its title.
    std::vector<std::string> command =
        addressLimitKiB > 0
            ? std::vector<std::string>{"/bin/sh", "-c",
                                       "ulimit -v " + std::to_string(addressLimitKiB) +
                                           " && exec \"$0\" \"$@\"",
                                       program}
            : std::vector<std::string>{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (!viewer.start(command, folder, program)) {
        return run;
    }
    if (!viewer.capture(run.picture)) {
        ADD_FAILURE() << "cannot read the viewer's window";
        return run;
    }
    if (dragX != 0 || dragY != 0) {
        // The untextured sphere looks the same after a spin by 72 degrees, so a single drag may
        // change nothing on screen. Two drags that end at the same angles each change the tilt,
        // and the picture after the second is the frame of the final angles.
        const Picture start = run.picture;
        Picture between;
        if (!viewer.drag(1, 250, 250, 250 + dragX + 10, 250 + dragY + 7) ||
            !viewer.waitForChange(start, between) || !viewer.drag(1, 250, 250, 240, 243) ||
            !viewer.waitForChange(between, run.picture)) {
            ADD_FAILURE() << "the drags by " << dragX << ", " << dragY << " turned nothing";
            return run;
        }
    }
    for (const std::string& key : keys) {
        const Picture before = run.picture;
        if (!viewer.pressKey(key) || !viewer.waitForChange(before, run.picture)) {
            ADD_FAILURE() << "the key " << key << " changed nothing";
            return run;
        }
    }
    // The statistics block and the first resize notices.
    EXPECT_TRUE(viewer.waitForOutputLines(11)) << viewer.process().output();
    EXPECT_TRUE(viewer.pressKey("Escape"));
    if (!viewer.process().waitForExit()) {
        ADD_FAILURE() << "the viewer still runs after ESC";
    }
    run.started = true;
    run.output = viewer.process().output();
    run.errorOutput = viewer.process().errorOutput();
    run.exitedWithZero = viewer.process().exitedNormally() && viewer.process().exitCode() == 0;
    run.end = viewer.process().describeEnd();
    return run;
}
