/*
 * Makes a uniquely named folder, keeps its path while the object lives and removes the tree with
 * it; an empty path means nothing was made and nothing is removed.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace polyorbtest {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

ScratchFolder::~ScratchFolder() {
    if (!path_.empty()) {
        // The error_code overload reports a filesystem failure without throwing, which would end
        // the process from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

const ScratchFolder& processScratch() {
    static const ScratchFolder folder;
    return folder;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace polyorbtest
