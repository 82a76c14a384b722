#include "setup/SetupRecord.h"

#include "dos/DosFile.h"
#include "dos/DosProcess.h"

namespace kestriva {
namespace {

ConfigRecord record;

[[noreturn]] void ioError(pc::DosError error)
{
    pc::IoErrorHalt(ConfigFileName, static_cast<int>(error), pc::DosErrorText(error));
}

} // namespace

ConfigRecord& SetupRecord() { return record; }

void LoadSetupRecord() { record = ReadConfigFile(ConfigFileName); }

void SaveConfig(const std::function<void()>& action)
{
    pc::DosFile file;
    if (pc::DosError error = file.open(ConfigFileName, pc::OpenMode::ReadWrite); error != pc::DosError::None)
        ioError(error);
    ConfigImage asRead{};
    if (pc::DosError error = file.readAt(0, asRead.data(), asRead.size()); error != pc::DosError::None)
        ioError(error);
    record = DecodeConfigRecord(asRead);

    action();

    ConfigImage changed = EncodeConfigRecord(record);
    if (pc::DosError error = file.writeAt(0, changed.data(), changed.size()); error != pc::DosError::None) {
        // Part of the new record may have landed; the old bytes fit where
        // they were, so put them back before reporting.
        file.writeAt(0, asRead.data(), asRead.size());
        ioError(error);
    }
    file.close();
}

} // namespace kestriva
