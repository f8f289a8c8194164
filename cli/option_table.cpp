#include "option_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace polyorb {

const char pathAccepted[] = "a file name";

std::string printableText(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

std::string unknownOptionReason(const std::string& argument, const std::string& names) {
    return "unknown option \"" + printableText(argument) + "\"; the options are " + names;
}

std::string missingValueReason(const char* name, const char* accepted) {
    return std::string(name) + " needs a value: " + accepted;
}

std::string badValueReason(const char* name, const std::string& value, const char* accepted) {
    return "bad value \"" + printableText(value) + "\" for " + name + ": it takes " + accepted;
}

std::string repeatedOptionReason(const char* name) {
    return std::string(name) + " is given twice; give it once";
}

std::string strayOperandReason(const std::string& argument) {
    return "\"" + printableText(argument) + "\" is not an option; every argument is one";
}

bool pathValue(const char* value, std::string& path) {
    path = value;
    return !path.empty();
}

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
    if (digit == text || value < low || value > high) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

namespace {

const char* skipDigits(const char* text) {
    while (*text >= '0' && *text <= '9') {
        ++text;
    }
    return text;
}

}  // namespace

bool parseDecimalNumber(const char* text, float low, float high, float& number) {
    // The form first: strtof alone would take blanks, a sign, 0x, inf and nan.
    const char* end = skipDigits(text);
    bool digits = end != text;
    if (*end == '.') {
        const char* fraction = end + 1;
        end = skipDigits(fraction);
        digits = digits || end != fraction;
    }
    if (!digits) {
        return false;
    }
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        exponent += *exponent == '+' || *exponent == '-' ? 1 : 0;
        end = skipDigits(exponent);
        if (end == exponent) {
            return false;
        }
    }
    if (*end != '\0') {
        return false;
    }
    errno = 0;
    const float value = std::strtof(text, nullptr);
    if (errno != 0 || !(value >= low) || !(value <= high)) {
        return false;
    }
    number = value;
    return true;
}

}  // namespace polyorb
