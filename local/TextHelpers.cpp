/*
 * Tests for a file by opening it, and formats numbers with the standard library.
 */
#include "local/TextHelpers.h"

#include "dos/DosFile.h"

bool FileExists(std::string_view name)
{
    dos::DosTextFile file;
    bool opened = file.open(name) == dos::DosError::None;
    file.close();
    return opened;
}

std::string DecimalText(int16_t number) { return std::to_string(number); }
