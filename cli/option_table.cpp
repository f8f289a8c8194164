/*
 * Checks the text that comes in from a command line and words the refusals that go back out. One
 * decoder of UTF-8 sequences serves both the escaping of text for display and the plain validity
 * test. The reason builders pass what the user typed through that escaping, while option names and
 * accepted forms go in as given. The value parsers check the form and range first and store a
 * number only on success, so a refused number leaves the caller's default untouched.
 */
#include "option_table.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace polyorb {

const char pathAccepted[] = "a file name";

namespace {

// The length of the UTF-8 sequence at text[at] and its code point; 0 when the bytes there are no
// valid sequence (a stray continuation byte, one cut short, an overlong form, a surrogate, or a
// code point past U+10FFFF).
size_t utf8Sequence(const std::string& text, size_t at, uint32_t& codePoint) {
    // Bytes are read as unsigned, since a plain char may be negative and would then compare as
    // below 0x80.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xc2 && lead < 0xe0 ? 2
                          : lead >= 0xe0 && lead < 0xf0 ? 3
                          : lead >= 0xf0 && lead < 0xf5 ? 4
                                                        : 0;
    // Checked before any continuation byte is read, so a sequence cut short at the end of the text
    // is refused without reading past it.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    // The shift leaves the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for
    // four. E2 82 AC starts as 0x2, becomes 0x82, then 0x20ac.
    codePoint = length == 1 ? lead : lead & (0x7fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
        codePoint = codePoint << 6 | (byte(at + i) & 0x3fu);
    }
    // Indexed by length: the smallest code point that needs so many bytes. E0 80 80 decodes to 0,
    // below 0x800, and so is refused as overlong.
    static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint < 0xe000)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printableText(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, at, codePoint);
        char escaped[8];
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at]));
            shown += escaped;
            // Only one byte is skipped, so decoding picks up again at the next one: C3 followed by
            // "A" shows as \xc3A.
            ++at;
            continue;
        }
        if (codePoint == '\n') {
            shown += "\\n";
        } else if (codePoint == '\t') {
            shown += "\\t";
        } else if (codePoint == '\r') {
            shown += "\\r";
        } else if (codePoint < 0x20 || codePoint == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(codePoint));
            shown += escaped;
        } else if ((codePoint >= 0x80 && codePoint < 0xa0) || codePoint == 0x2028 ||
                   codePoint == 0x2029) {
            // The C1 controls (U+0085 a line break among them) and the line and paragraph
            // separators break a line in some terminals and editors.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint));
            shown += escaped;
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}

bool isUtf8(const std::string& text) {
    // Empty text has no bad sequence and counts as valid.
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, at, codePoint);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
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
    // The path is overwritten even when the value is empty and refused. The value must not be
    // null.
    path = value;
    return !path.empty();
}

bool parseWholeNumber(const char* text, int low, int high, int& number) {
    long value = 0;
    const char* digit = text;
    // With high 20, "250" stops at the 0, when value is already 25. Leading zeros pass: "007"
    // gives 7.
    for (; *digit != '\0'; ++digit) {
        // Past high already: more digits can only make it larger, and must not overflow.
        if (*digit < '0' || *digit > '9' || value > high) {
            return false;
        }
        value = value * 10 + (*digit - '0');
    }
    // The first test refuses an empty string, which never enters the loop. The range is tested
    // again because the loop does not check the value after the last digit.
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
    // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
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
    // strtof reports a range error only through errno and never clears it, so an old error would
    // otherwise refuse a good number. "1e99" has a valid form but overflows a float and is refused
    // here.
    errno = 0;
    const float value = std::strtof(text, nullptr);
    // Written as negated comparisons so that a NaN on either side refuses too.
    if (errno != 0 || !(value >= low) || !(value <= high)) {
        return false;
    }
    number = value;
    return true;
}

}  // namespace polyorb
