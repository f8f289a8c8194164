/*
 * Prints the programs' short answers and turns their outcome into exit statuses: 0 for text that
 * went out, 1 for a failure, 2 for a refused call.
 */
#include "program_answers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "load_picture.h"

namespace polyorb {

int printAnswer(const char* program, const std::string& text) {
    // fputs may do no more than fill the buffer; the flush brings out a failure such as a full
    // disk while the status can still report it.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int refuseCall(const char* program, const std::string& reason, const char* help) {
    const char* end = std::strchr(help, '\n');
    const std::string usage = end == nullptr ? help : std::string(help, end);
    std::fprintf(stderr, "%s: %s\n%s\n", program, reason.c_str(), usage.c_str());
    return 2;
}

int runGuarded(const char* program, const std::function<int()>& body) {
    try {
        // bad_alloc is itself a std::exception, so its handler has to stand before the general
        // one.
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s\n", program, memoryShortReason("its work").c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
    }
    return 1;
}

}  // namespace polyorb
