// How the three programs answer before they do their work: the help and the version on standard
// output, a refused call on standard error, and the last guard around main.
#pragma once

#include <functional>
#include <string>

namespace polyorb {

// Prints text on standard output; 0, or 1 after saying on standard error that it could not.
int printAnswer(const char* program, const std::string& text);

// "PROGRAM: REASON" and the usage line (the first line of the help) on standard error; returns 2.
int refuseCall(const char* program, const std::string& reason, const char* help);

// Runs body and returns its status. An exception that would end the program unexplained ends it
// with one line instead, "PROGRAM: not enough memory for its work" (the programs name what they
// were making where they can) or the exception's own text, and status 1.
int runGuarded(const char* program, const std::function<int()>& body);

}  // namespace polyorb
