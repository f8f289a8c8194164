/*
 * Parses a printed window size and checks it against minimum dimensions.
 */
#include "console_lines.h"

#include <gtest/gtest.h>

#include <regex>

namespace gui {

void expectOuterSizeLine(const std::string& line, int width, int height) {
    std::smatch match;
    // The whole line must match. A failed ASSERT leaves only this function, so the calling test
    // goes on.
    ASSERT_TRUE(std::regex_match(line, match, std::regex("window size: ([0-9]+)x([0-9]+)")))
        << line;
    EXPECT_GE(std::stoi(match[1]), width) << line;
    EXPECT_GE(std::stoi(match[2]), height) << line;
}

}  // namespace gui
