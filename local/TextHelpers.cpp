#include "local/TextHelpers.h"

#include "dos/DosFile.h"

bool FileExists(std::string_view name)
{
    pc::DosTextFile file;
    bool opened = file.open(name) == pc::DosError::None;
    file.close();
    return opened;
}

std::string DecimalText(int16_t number) { return std::to_string(number); }
