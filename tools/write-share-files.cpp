// Writes the files a KESTRIVA installation shares under share/kestriva/:
// the sample screen and the commented control-file template.
//
//   write-share-files <directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/SampleInstallation.h"

namespace {

// A failed open also makes the result false, because the stream stays in its failed state through
// the write.
bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    std::filesystem::path directory = argv[1];
    // The error code keeps create_directories from throwing; if the directory is unusable, the
    // first writeFile reports it.
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    // The second file is attempted only after the first succeeds, so a failure there leaves the
    // sample screen in place.
    if (!writeFile(directory / kestriva::SampleScreenName, kestriva::SampleScreen()) ||
        !writeFile(directory / kestriva::ControlFileName, kestriva::ControlFileTemplate())) {
        std::fprintf(stderr, "write-share-files: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
