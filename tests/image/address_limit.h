// Runs a piece of a test in a child process whose address space is limited, so that an
// allocation that cannot fit fails there as it would on a machine short of memory.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define POLYORB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYORB_ADDRESS_SANITIZER 1
#endif
#endif

// What work returned in a child limited to addressLimit bytes, or nothing when the child ended
// any other way (an uncaught exception, a signal). An exception never reaches the test
// framework's handler in the child, which would go on running the tests there.
std::optional<std::string> runUnderAddressLimit(rlim_t addressLimit,
                                                const std::function<std::string()>& work);
