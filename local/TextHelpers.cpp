/*
 * Probes for a file by opening it, and converts text and numbers byte by byte, with no regard to
 * the locale's letters.
 */
#include "local/TextHelpers.h"

#include "dos/DosFile.h"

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
