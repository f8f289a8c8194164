// Folders for the files a test writes. ctest runs test processes side by side, so each folder is
// the process's own, made fresh under the temp folder and removed when it goes.
#pragma once

#include <string>
#include <vector>

namespace polyorbtest {

class ScratchFolder {
  public:
    // A new empty folder named after prefix; path() is empty when none could be made.
    explicit ScratchFolder(const std::string& prefix = "polyorb_test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// One folder for the whole test process, made on first use and removed when the process ends.
const ScratchFolder& processScratch();

// The names of the files in a folder, sorted: what a program left there.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace polyorbtest
