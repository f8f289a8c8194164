// Command lines as tables: each option is one row naming it, saying whether it takes the next
// argument as its value, and applying it to the tool's own options.
#pragma once

#include <cstring>

namespace polyorb {

template <typename Options>
struct OptionRule {
    const char* name;
    bool takesValue;
    // False refuses the value (or the option); the call is then a usage error.
    bool (*apply)(const char* value, Options& options);
};

// Applies the rule that argv[i] names, taking argv[i + 1] as its value where it has one (and
// moving i past it). False when no rule has that name, the value is missing or the rule refuses.
template <typename Options, std::size_t count>
bool applyOptionRule(const OptionRule<Options> (&rules)[count], int argc, const char* const* argv,
                     int& i, Options& options) {
    for (const OptionRule<Options>& rule : rules) {
        if (std::strcmp(rule.name, argv[i]) != 0) {
            continue;
        }
        if (!rule.takesValue) {
            return rule.apply(nullptr, options);
        }
        if (i + 1 == argc) {
            return false;
        }
        ++i;
        return rule.apply(argv[i], options);
    }
    return false;
}

}  // namespace polyorb
