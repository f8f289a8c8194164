// The three programs' command lines as tables: each option is one row with its name, its short
// alias if it has one, the value it takes and what that value may be, and how it applies to the
// program's own options. A refusal names the option, the value and what would be accepted.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace polyorb {

template <typename Options>
struct OptionRule {
    const char* name;      // "--level"
    const char* alias;     // "-h", or nullptr
    const char* accepted;  // what the value may be, "a whole number from 1 to 20"; nullptr: a flag
    // False refuses the value; a flag gets nullptr.
    bool (*apply)(const char* value, Options& options);
};

// The one-line reasons of a refusal, without the program's name.
std::string unknownOptionReason(const std::string& argument, const std::string& names);
std::string missingValueReason(const char* name, const char* accepted);
std::string badValueReason(const char* name, const char* value, const char* accepted);

// A path the user gave: not empty, and not starting with '-', so that a forgotten value is not
// taken for a file (./-name names such a file).
bool isPathValue(const char* value);

// A whole number written in digits alone, from low to high, into number; false otherwise.
bool parseWholeNumber(const char* text, int low, int high, int& number);
extern const char pathAccepted[];

// Applies the rule that argv[i] names, taking argv[i + 1] as its value where it has one (and
// moving i past it). False with the reason in error when no rule has that name, the value is
// missing or the rule refuses it.
template <typename Options, std::size_t count>
bool applyOptionRule(const OptionRule<Options> (&rules)[count], int argc, const char* const* argv,
                     int& i, Options& options, std::string& error) {
    std::string names;
    for (const OptionRule<Options>& rule : rules) {
        names += (names.empty() ? "" : ", ") + std::string(rule.name);
        const bool named = std::strcmp(rule.name, argv[i]) == 0 ||
                           (rule.alias != nullptr && std::strcmp(rule.alias, argv[i]) == 0);
        if (!named) {
            continue;
        }
        if (rule.accepted == nullptr) {
            return rule.apply(nullptr, options);
        }
        if (i + 1 == argc) {
            error = missingValueReason(rule.name, rule.accepted);
            return false;
        }
        ++i;
        if (!rule.apply(argv[i], options)) {
            error = badValueReason(rule.name, argv[i], rule.accepted);
            return false;
        }
        return true;
    }
    error = unknownOptionReason(argv[i], names);
    return false;
}

}  // namespace polyorb
