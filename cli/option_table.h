// The three programs' command lines as tables, read one way by all of them.
//
// Each option is one row (OptionRule): its name, its short alias if it has one, what its value
// may be (nullptr for an option without one) and the function that applies it to the program's
// own options struct. A new option is one more row and, if it takes a value, one apply function
// that checks the value (parseWholeNumber, parseDecimalNumber, pathValue) and stores it.
//
// readOptionTable reads a whole command line against the rows:
// - an option that takes a value takes the next argument as it is, even one that starts with a
//   dash ("-o -dash.glb");
// - an option given twice is refused, naming it;
// - a row marked answer (--help, --version) wins wherever it stands: once one is on the command
//   line, outside the value of another option, it is the whole call and nothing else is checked
//   (the first answer given wins);
// - an argument that does not start with a dash, every argument after "--", and a lone "-", is an
//   operand, handed to the program's takeOperand (nullptr: the program takes none).
// A refusal is one line naming the option, the value and what would be accepted; refusals that
// show what the user typed print it through printableText, so a newline in a value cannot break
// the line. Checks that need the whole command line (an option that does nothing with the format
// the output chose) come after readOptionTable, in the program's own parse.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace polyorb {

template <typename Options>
struct OptionRule {
    const char* name;      // "--level"
    const char* alias;     // "-h", or nullptr
    const char* accepted;  // what the value may be, "a whole number from 1 to 20"; nullptr: none
    // False refuses the value; an option without one gets nullptr.
    bool (*apply)(const char* value, Options& options);
    bool answer = false;  // --help, --version: the call is this answer alone
};

// The text as it can be shown on one line: control characters (a newline, a tab, an escape) as
// \n, \t, \r or \xNN; the C1 controls (U+0085 among them) and the Unicode line and paragraph
// separators as \u0085, \u2028, \u2029; a byte of no valid UTF-8 sequence as \xNN; everything
// else as it is.
std::string printableText(const std::string& text);
// True when text is valid UTF-8 throughout.
bool isUtf8(const std::string& text);

// The one-line reasons of a refusal, without the program's name; values quoted and printable.
std::string unknownOptionReason(const std::string& argument, const std::string& names);
std::string missingValueReason(const char* name, const char* accepted);
std::string badValueReason(const char* name, const std::string& value, const char* accepted);
std::string repeatedOptionReason(const char* name);
std::string strayOperandReason(const std::string& argument);

// Stores a path the user gave into path; false (refused) only when it is empty.
bool pathValue(const char* value, std::string& path);
extern const char pathAccepted[];

// A whole number written in decimal digits alone (no sign, no blank, no 0x), from low to high,
// into number; false otherwise.
bool parseWholeNumber(const char* text, int low, int high, int& number);
// A decimal number, digits with an optional fraction and exponent ("2", "0.5", ".5", "1e-3",
// "2.5E+2"): no sign, blank, 0x, inf or nan. From low to high, into number.
bool parseDecimalNumber(const char* text, float low, float high, float& number);

// Reads argv[1 .. argc - 1] into options as the opening comment says. False with the reason in
// error when an option is unknown, repeated, misses its value or refuses it, or takeOperand
// refuses an operand.
template <typename Options, std::size_t count>
bool readOptionTable(const OptionRule<Options> (&rules)[count], int argc, const char* const* argv,
                     Options& options, std::string& error,
                     bool (*takeOperand)(const char* argument, Options& options,
                                         std::string& error) = nullptr);

// -- Only the template's workings below.

// The row argv[i] names, or nullptr.
template <typename Options, std::size_t count>
const OptionRule<Options>* ruleNamed(const OptionRule<Options> (&rules)[count],
                                     const char* argument) {
    for (const OptionRule<Options>& rule : rules) {
        if (std::strcmp(rule.name, argument) == 0 ||
            (rule.alias != nullptr && std::strcmp(rule.alias, argument) == 0)) {
            return &rule;
        }
    }
    return nullptr;
}

inline bool isOptionArgument(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

template <typename Options, std::size_t count>
bool readOptionTable(const OptionRule<Options> (&rules)[count], int argc, const char* const* argv,
                     Options& options, std::string& error,
                     bool (*takeOperand)(const char*, Options&, std::string&)) {
    // The answers first: nothing else of the call counts once one is there.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const OptionRule<Options>* rule = ruleNamed(rules, argv[i]);
        if (rule != nullptr && rule->answer) {
            return rule->apply(nullptr, options);
        }
        i += rule != nullptr && rule->accepted != nullptr ? 1 : 0;
    }
    std::vector<bool> given(count, false);
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!operandsOnly && std::strcmp(argument, "--") == 0) {
            operandsOnly = true;
            continue;
        }
        if (operandsOnly || !isOptionArgument(argument)) {
            if (takeOperand == nullptr) {
                error = strayOperandReason(argument);
                return false;
            }
            if (!takeOperand(argument, options, error)) {
                return false;
            }
            continue;
        }
        const OptionRule<Options>* rule = ruleNamed(rules, argument);
        if (rule == nullptr) {
            std::string names;
            for (const OptionRule<Options>& each : rules) {
                names += (names.empty() ? "" : ", ") + std::string(each.name);
            }
            error = unknownOptionReason(argument, names);
            return false;
        }
        const std::size_t index = static_cast<std::size_t>(rule - rules);
        if (given[index]) {
            error = repeatedOptionReason(rule->name);
            return false;
        }
        given[index] = true;
        if (rule->accepted == nullptr) {
            rule->apply(nullptr, options);
            continue;
        }
        if (i + 1 == argc) {
            error = missingValueReason(rule->name, rule->accepted);
            return false;
        }
        ++i;
        if (!rule->apply(argv[i], options)) {
            error = badValueReason(rule->name, argv[i], rule->accepted);
            return false;
        }
    }
    return true;
}

}  // namespace polyorb
