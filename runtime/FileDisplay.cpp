/*
 * Finds the screen file that fits the caller's graphics level and sends it out one byte at a time.
 * DoorShowFile switches LocalAnsiWriter on for the duration and looks for a key before each byte,
 * so a pause or stop takes effect in the middle of a file. The writer flag is shared state and is
 * put back on each way out.
 */
#include "runtime/FileDisplay.h"

#include "comm/PortLayer.h"
#include "local/VideoHelpers.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"

namespace {

constexpr const char* ExtensionByGraphicsLevel[] = {"", "", ".ASC", ".ANS", ".MUS", ".ANS"};
// Must stay the last index of the table above, since larger levels are cut to it.
constexpr int HighestKnownLevel = 5;
constexpr uint8_t PauseKey = 19;   // Ctrl-S
constexpr uint8_t StopKeyK = 11;   // Ctrl-K
constexpr uint8_t StopKeyC = 3;    // Ctrl-C

// Turns the flag on and remembers its old value. Calling restore() early is harmless, because the
// destructor just writes the same saved value again.
class LocalAnsiWriterScope {
public:
    LocalAnsiWriterScope() : saved_(LocalAnsiWriter) { LocalAnsiWriter = true; }
    ~LocalAnsiWriterScope() { restore(); }
    void restore() { LocalAnsiWriter = saved_; }
    LocalAnsiWriterScope(const LocalAnsiWriterScope&) = delete;
    LocalAnsiWriterScope& operator=(const LocalAnsiWriterScope&) = delete;

private:
    bool saved_;
};

bool isStopKey(uint8_t key) { return key == StopKeyK || key == StopKeyC; }

} // namespace

std::string ChooseDisplayFile(const std::string& name, uint8_t graphicsLevel)
{
    if (dos::FileNameHasDot(name))
        return name;
    // Levels above the table (odd drop files) try what the highest level tries.
    int level = graphicsLevel > HighestKnownLevel ? HighestKnownLevel : graphicsLevel;
    // Searches downwards from the richest form: level 3 tries .ANS, then .ASC, then the bare name.
    for (int i = level; i >= 0; --i) {
        std::string candidate = name + ExtensionByGraphicsLevel[i];
        if (FileExists(candidate))
            return candidate;
    }
    return "ERROR";
}

void DoorShowFile(const std::string& name)
{
    LocalAnsiWriterScope ansiWriter;
    dos::DosFile file;
    if (file.open(ChooseDisplayFile(name, DoorSession.GraphicsLevel), dos::OpenMode::ReadOnly) != dos::DosError::None) {
        DoorWriteLine("File " + name + " missing - please inform sysop");
        return;
    }
    uint8_t lastKey = ' ';
    // Byte 26 is the DOS end-of-text mark; it ends the display and is not sent. A negative result
    // ends it too.
    for (int byte = file.readByte(); byte >= 0 && byte != 26; byte = file.readByte()) {
        if (DoorKeyPressed())
            lastKey = DoorReadKey();
        // Blocks until another key arrives. That key replaces the pause, and if it is a stop key
        // the test below acts on it at once.
        if (lastKey == PauseKey)
            lastKey = DoorReadKey();
        if (isStopKey(lastKey)) {
            file.close();
            // Drops output still waiting for the port, so the caller does not have to sit through
            // it after stopping.
            if (!DoorSession.LocalMode)
                PortPurgeOutput();
            DoorWriteLine("");
            return;
        }
        DoorWriteChar(static_cast<uint8_t>(byte));
    }
    file.close();
    // Restored before the colour change, which therefore runs under the earlier writer setting.
    ansiWriter.restore();
    DoorSetColor(DefaultForeground);
}

bool FileExists(std::string_view name)
{
    dos::DosTextFile file;
    bool opened = file.open(name) == dos::DosError::None;
    file.close();
    return opened;
}
