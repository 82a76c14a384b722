/*
 * Moves the fixed-size configuration image between a DOS file and a ConfigRecord, and sends open
 * and transfer errors alike to one halt that names the file.
 */
#include "common/ConfigFile.h"

#include "dos/DosFile.h"
#include "dos/DosProcess.h"

namespace kestriva {

ConfigRecord ReadConfigFile(std::string_view dosName)
{
    dos::DosFile file;
    dos::DosError error = file.open(dosName, dos::OpenMode::ReadOnly);
    ConfigImage image{};
    if (error == dos::DosError::None)
        error = file.readAt(0, image.data(), image.size());
    // A failed open or read ends the program here, before the image is decoded.
    if (error != dos::DosError::None)
        dos::IoErrorHalt(dosName, static_cast<int>(error), dos::DosErrorText(error));
    return DecodeConfigRecord(image);
}

void WriteConfigFile(std::string_view dosName, const ConfigRecord& record)
{
    dos::DosFile file;
    dos::DosError error = file.open(dosName, dos::OpenMode::ReadWrite);
    // Encoding waits for a successful open; otherwise the open's own error goes to the report.
    if (error == dos::DosError::None) {
        ConfigImage image = EncodeConfigRecord(record);
        error = file.writeAt(0, image.data(), image.size());
    }
    if (error != dos::DosError::None)
        dos::IoErrorHalt(dosName, static_cast<int>(error), dos::DosErrorText(error));
}

} // namespace kestriva
