#include "local/TextHelpers.h"

#include "pc/DosFile.h"

bool FileExists(std::string_view name)
{
    pc::DosTextFile file;
    bool opened = file.open(name) == pc::DosError::None;
    file.close();
    return opened;
}

std::string UpperCaseText(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string DecimalText(int16_t number) { return std::to_string(number); }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t FileNameStart(std::string_view path)
{
    std::size_t last = path.find_last_of("\\/:");
    return last == std::string_view::npos ? 0 : last + 1;
}

bool FileNameHasDot(std::string_view path) { return path.find('.', FileNameStart(path)) != std::string_view::npos; }

char JoiningSeparator(std::string_view directory)
{
    bool slashOnly = directory.find('/') != std::string_view::npos && directory.find('\\') == std::string_view::npos;
    return slashOnly ? '/' : '\\';
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }
