#pragma once
// The preview's output files, written all or none: each is made under a
// fresh name beside its target, and only once every one is complete do
// they take their targets' names. On any failure, and when the set is
// dropped without commit(), the fresh files are removed and the targets
// stay as they were.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace preview {

class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Begins the file that will be path; its number for append().
    std::size_t start(const std::string& path);
    void append(std::size_t file, std::string_view bytes);
    // The first thing that failed, naming the file; empty while all is well.
    const std::string& problem() const { return problem_; }

    // Gives every file its name; false, with problem() set and nothing
    // renamed, when one cannot be written.
    bool commit();
    void discard();
    std::vector<std::string> paths() const;

private:
    struct Pending {
        std::string path, fresh;
        int descriptor = -1;
        std::string buffer;
    };
    void write(Pending& file);
    void fail(const Pending& file, int error);

    std::vector<Pending> files_;
    std::string problem_;
};

} // namespace preview
