/*
 * Gives a test a private directory and cleans up after it. The constructor creates it, file turns
 * relative names into paths under it, and write and makeDirectory build on file; the destructor
 * restores the working directory if enter changed it, then deletes the tree.
 */
#include "tests/support/ScratchDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

ScratchDirectory::ScratchDirectory(std::string_view purpose, const std::string& parent)
{
    std::filesystem::path where = parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (where / ("kestriva-" + std::string(purpose) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real name only
    // after this call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // Errors go into a code nobody reads, since a throw from a destructor would end the test run.
    std::error_code ignored;
    if (!previous_.empty())
        std::filesystem::current_path(previous_, ignored);
    // A test may have taken the directory's own permissions away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::file(std::string_view relative) const
{
    return path_ + "/" + std::string(relative);
}

std::string ScratchDirectory::write(std::string_view relative, std::string_view bytes) const
{
    std::string host = file(relative);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    WriteHostFile(host, bytes);
    return host;
}

std::string ScratchDirectory::makeDirectory(std::string_view relative) const
{
    std::string host = file(relative);
    std::filesystem::create_directories(host);
    return host;
}

void ScratchDirectory::enter()
{
    // Only the first call records where to return; a second would otherwise save the scratch
    // directory itself.
    if (previous_.empty())
        previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

} // namespace testing_support
