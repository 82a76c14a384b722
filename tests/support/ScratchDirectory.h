#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
#include <string>
#include <string_view>

namespace testing_support {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    // Host path of a name inside the directory ("a/b" makes no directories).
    std::string file(std::string_view relative) const;
    // Writes bytes to a file inside the directory, making its directories.
    std::string write(std::string_view relative, std::string_view bytes) const;
    std::string makeDirectory(std::string_view relative) const;

private:
    std::string path_;
};

std::string ReadHostFile(const std::string& hostPath);

} // namespace testing_support
