#include "setup/SetupRecord.h"

#include "dos/DosFile.h"
#include "dos/DosProcess.h"

namespace kestriva {
namespace {

ConfigRecord record;

[[noreturn]] void ioError(dos::DosError error)
{
    dos::IoErrorHalt(ConfigFileName, static_cast<int>(error), dos::DosErrorText(error));
}

} // namespace

ConfigRecord& SetupRecord() { return record; }

void LoadSetupRecord() { record = ReadConfigFile(ConfigFileName); }

void SaveConfig(const std::function<void()>& action)
{
    dos::DosFile file;
    if (dos::DosError error = file.open(ConfigFileName, dos::OpenMode::ReadWrite); error != dos::DosError::None)
        ioError(error);
    ConfigImage asRead{};
    if (dos::DosError error = file.readAt(0, asRead.data(), asRead.size()); error != dos::DosError::None)
        ioError(error);
    record = DecodeConfigRecord(asRead);

    action();

    ConfigImage changed = EncodeConfigRecord(record);
    if (dos::DosError error = file.writeAt(0, changed.data(), changed.size()); error != dos::DosError::None) {
        // Part of the new record may have landed; the old bytes fit where
        // they were, so put them back before reporting.
        file.writeAt(0, asRead.data(), asRead.size());
        ioError(error);
    }
    file.close();
}

} // namespace kestriva
