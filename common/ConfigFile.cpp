#include "common/ConfigFile.h"

#include "dos/DosFile.h"
#include "dos/DosProcess.h"

namespace kestriva {

ConfigRecord ReadConfigFile(std::string_view dosName)
{
    pc::DosFile file;
    pc::DosError error = file.open(dosName, pc::OpenMode::ReadOnly);
    ConfigImage image{};
    if (error == pc::DosError::None)
        error = file.readAt(0, image.data(), image.size());
    if (error != pc::DosError::None)
        pc::IoErrorHalt(dosName, static_cast<int>(error), pc::DosErrorText(error));
    return DecodeConfigRecord(image);
}

void WriteConfigFile(std::string_view dosName, const ConfigRecord& record)
{
    pc::DosFile file;
    pc::DosError error = file.open(dosName, pc::OpenMode::ReadWrite);
    if (error == pc::DosError::None) {
        ConfigImage image = EncodeConfigRecord(record);
        error = file.writeAt(0, image.data(), image.size());
    }
    if (error != pc::DosError::None)
        pc::IoErrorHalt(dosName, static_cast<int>(error), pc::DosErrorText(error));
}

} // namespace kestriva
