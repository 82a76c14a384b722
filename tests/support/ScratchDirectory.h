#pragma once
// A fresh directory for a test, removed with everything in it when the
// object goes; while entered, it is the current directory.
#include <string>
#include <string_view>

#include "tests/support/HostFiles.h"

namespace testing_support {

class ScratchDirectory {
public:
    // Made as kestriva-<purpose>-XXXXXX (a directory left behind says whose
    // it was) in parent, or in the system's temporary directory when parent
    // is empty.
    explicit ScratchDirectory(std::string_view purpose = "test", const std::string& parent = {});
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    // Host path of a name inside the directory ("a/b" makes no directories).
    std::string file(std::string_view relative) const;
    // Writes bytes to a file inside the directory, making its directories.
    std::string write(std::string_view relative, std::string_view bytes) const;
    std::string makeDirectory(std::string_view relative) const;

    // Makes the directory the current one; the directory current at the
    // first call is current again when the object goes.
    void enter();

private:
    std::string path_;
    std::string previous_;
};

} // namespace testing_support
