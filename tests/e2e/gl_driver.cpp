/*
 * Walks the shared objects loaded in this process and picks out, by parts of their file names, the
 * OpenGL driver and the AddressSanitizer runtime. Both lookups take a fresh list, so they see only
 * what is loaded at the moment of the call.
 */
#include "gl_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace {

std::vector<std::string> loadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is listed with an empty name, which could not be reopened by path.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            }
            // A nonzero result would end the walk at the first library.
            return 0;
        },
        &names);
    return names;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

std::string keepGlDriverLoaded() {
    std::string paths;
    for (const std::string& name : loadedLibraries()) {
        // swrast_dri.so, or libgallium in newer Mesa.
        if (contains(name, "_dri.so") || contains(name, "libgallium")) {
            // RTLD_NOLOAD loads nothing new; it only lets RTLD_NODELETE be added to the library
            // already in memory.
            dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            paths += (paths.empty() ? "" : " ") + name;
        }
    }
    return paths;
}

std::string addressSanitizerRuntime() {
    for (const std::string& name : loadedLibraries()) {
        if (contains(name, "libasan.so") || contains(name, "libclang_rt.asan")) {
            return name;
        }
    }
    return "";
}
