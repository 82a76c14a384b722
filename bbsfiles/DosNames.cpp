/*
 * Translates DOS paths to Linux paths and takes path texts apart. LinuxPath picks a starting
 * folder, splits the rest into names and resolves them from left to right, looking each one up in
 * the folder found so far. The result therefore depends on what is on disk at the time of the
 * call. A name that isn't found is kept as written, so the path of a file yet to be created still
 * comes out. The small helpers at the end work on the text alone and never touch the disk.
 */
#include "bbsfiles/DosNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace bbsfiles {
namespace {

bool exists(const std::string& path)
{
    struct stat info{};
    // lstat doesn't follow links, so a symbolic link whose target is missing still counts as an
    // existing name.
    return ::lstat(path.c_str(), &info) == 0;
}

bool sameIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together; otherwise "FILE" would match "FILE.TXT".
    return i == a.size() && b[i] == '\0';
}

// The name of an entry of directory that matches component without regard
// to case; the component itself when nothing does.
std::string matchInDirectory(const std::string& directory, const std::string& component)
{
    // An empty directory means a relative path that has no folder yet, so the current one is
    // searched.
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return component;
    std::string found = component;
    while (dirent* entry = ::readdir(dir)) {
        // The first match in directory order wins. If "Data" and "DATA" both exist and "data" is
        // asked for, either may be returned.
        if (sameIgnoringCase(component, entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (IsPathSeparator(c)) {
            // Empty pieces are dropped, so doubled, leading and trailing separators add no
            // component: "\A\\B\" gives A and B.
            if (!current.empty())
                parts.push_back(std::move(current));
            // The string may have been moved from just above; clear puts it back into a known
            // state before it is reused.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// On a drive, "." and ".." are resolved by name inside the drive, as DOS
// does: "C:\..\X" is "C:\X", never a directory above the drive's own.
std::vector<std::string> resolvedInsideDrive(const std::vector<std::string>& components)
{
    std::vector<std::string> resolved;
    for (const std::string& component : components) {
        if (component == ".")
            continue;
        if (component == "..") {
            // At the top of the drive ".." has nothing to remove and is ignored; "A\..\..\X"
            // leaves just X.
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        resolved.push_back(component);
    }
    return resolved;
}

} // namespace

std::string DriveVariable(char letter) { return std::string("KESTRIVA_DRIVE_") + letter; }

std::string LinuxPath(std::string_view dosPath, const DriveFolders& driveFolder)
{
    std::string base;
    bool absolute = !dosPath.empty() && IsPathSeparator(dosPath[0]);
    bool onDrive = false;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
        std::string drive = driveFolder(letter);
        // What follows the colon is taken from the drive's folder whether or not a separator comes
        // first, so "C:X" and "C:\X" give the same path.
        dosPath.remove_prefix(2);
        base = drive.empty() ? "/" : drive;
        absolute = true;
        onDrive = true;
    } else if (absolute) {
        base = "/";
    }

    std::vector<std::string> components = splitComponents(dosPath);
    // Paths without a drive letter keep their "." and "..", which the file system then resolves.
    if (onDrive)
        components = resolvedInsideDrive(components);
    std::string result = base;
    for (const std::string& component : components) {
        std::string candidate = result;
        if (!candidate.empty() && candidate.back() != '/')
            candidate.push_back('/');
        std::string exact = candidate + component;
        // An exact name is taken before the folder is scanned, so it wins over others that differ
        // only in case. The dot names are appended without a lookup.
        if (component == "." || component == ".." || exists(exact))
            result = exact;
        else
            result = candidate + matchInDirectory(result, component);
    }
    if (result.empty())
        return absolute ? "/" : ".";
    return result;
}

std::string LinuxPath(std::string_view dosPath)
{
    return LinuxPath(dosPath, [](char letter) {
        // getenv returns null for a variable that isn't set, which must not reach the string
        // constructor. The empty text makes the path start at "/".
        const char* folder = std::getenv(DriveVariable(letter).c_str());
        return std::string(folder ? folder : "");
    });
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t FileNameStart(std::string_view path)
{
    // The colon counts too, so "C:FILE.TXT" gives 2. A path that ends in a separator gives its own
    // length, an empty file name.
    std::size_t last = path.find_last_of("\\/:");
    return last == std::string_view::npos ? 0 : last + 1;
}

bool FileNameHasDot(std::string_view path) { return path.find('.', FileNameStart(path)) != std::string_view::npos; }

char JoiningSeparator(std::string_view directory)
{
    // A directory with no separator at all, or with both kinds, gets the backslash.
    bool slashOnly = directory.find('/') != std::string_view::npos && directory.find('\\') == std::string_view::npos;
    return slashOnly ? '/' : '\\';
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }

} // namespace bbsfiles
