/*
 * Measures the calling thread's active window from its screen edges: left 100 and right 616 give
 * width 516.
 */
#include <windows.h>

#include "outer_window_size.h"

namespace polyorb {

void queryOuterWindowSize(int& width, int& height) {
    RECT rect;
    HWND window = GetActiveWindow();
    if (window == nullptr || !GetWindowRect(window, &rect)) {
        return;
    }
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

}  // namespace polyorb
