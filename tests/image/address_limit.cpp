/*
 * Forks a child that lowers its own address-space limit, runs the work and sends the resulting
 * string back through a pipe. The parent collects the string, waits for the child and returns the
 * string only if the exit status is 0.
 */
#include "address_limit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<std::string> runUnderAddressLimit(rlim_t addressLimit,
                                                const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const rlimit limit{addressLimit, addressLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(3);
        }
        try {
            const std::string report = work();
            const bool sent = ::write(channel[1], report.data(), report.size()) ==
                              static_cast<ssize_t>(report.size());
            ::_exit(sent ? 0 : 4);
        } catch (...) {
            ::_exit(5);
        }
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    ssize_t got = 0;
    // Reading comes before waiting: a report larger than the pipe's buffer would otherwise block
    // the child in write and the parent in waitpid. The loop ends once the child's end of the pipe
    // is closed.
    while ((got = ::read(channel[0], buffer, sizeof(buffer))) > 0) {
        report.append(buffer, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child process";
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return report;
}
