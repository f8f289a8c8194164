/*
 * Words the refusals and checks the values for the option tables; applyOptionRule picks the reason
 * to give when a rule or a check here says no.
 */
#include "option_table.h"

namespace polyorb {

const char pathAccepted[] = "a file name (one that starts with '-' is written ./-name)";

std::string unknownOptionReason(const std::string& argument, const std::string& names) {
    return "unknown option \"" + argument + "\"; the options are " + names;
}

std::string missingValueReason(const char* name, const char* accepted) {
    return std::string(name) + " needs a value: " + accepted;
}

std::string badValueReason(const char* name, const char* value, const char* accepted) {
    return "bad value \"" + std::string(value) + "\" for " + name + ": it takes " + accepted;
}

bool isPathValue(const char* value) {
    return value[0] != '\0' && value[0] != '-';
}

// On false, number keeps its old value. With high 20, "205" leaves the loop as 205 and fails the
// range check after it, while "2055" is refused at its fourth digit.
bool parseWholeNumber(const char* text, int low, int high, int& number) {
    long value = 0;
    const char* digit = text;
    for (; *digit != '\0'; ++digit) {
        // Past high already: more digits can only make it larger, and must not overflow.
        if (*digit < '0' || *digit > '9' || value > high) {
            return false;
        }
        value = value * 10 + (*digit - '0');
    }
    // digit == text means an empty text.
    if (digit == text || value < low || value > high) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

}  // namespace polyorb
