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

}  // namespace polyorb
