/*
 * Reads the door's settings record and applies it to calls for the web page. ReadDoorListSettings
 * finds the file, reads exactly one record and reduces its texts to the few choices the page
 * needs. ShownOnWeb then decides whether a call gets a row, and the three text functions fill that
 * row's cells. They work on the settings alone, so the defaults of DoorListSettings serve them
 * equally well.
 */
#include "callers/DoorListSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "bbsfiles/ConfigRecord.h"

namespace callers {
namespace {

// The door draws at most this many characters of its new-caller text.
constexpr std::size_t NewCallTextShown = 5;

// The folder's entry for name: the exact name when there is one, else the
// first that differs only in the case of its letters.
std::string entryNamed(const std::string& folder, const std::string& name)
{
    if (::access((folder + "/" + name).c_str(), F_OK) == 0)
        return folder + "/" + name;
    // Closes the directory on every way out. If it cannot be opened or holds no match, the exact
    // name is returned, so that the later open fails with a message naming the expected file.
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
    if (entries)
        while (const dirent* entry = ::readdir(entries.get()))
            if (SameName(entry->d_name, name))
                return folder + "/" + entry->d_name;
    return folder + "/" + name;
}

bbsfiles::ConfigImage recordBytes(const std::string& path)
{
    bbsfiles::ConfigImage image{};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        BadInput("cannot read the door's settings " + path + ": " + std::strerror(errno));
    std::size_t have = 0;
    // A read may give fewer bytes than asked for, so it goes on until the record is full. Bytes
    // after the first record are not read.
    while (have < image.size()) {
        ssize_t n = ::read(fd, image.data() + have, image.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have < image.size())
        BadInput("cannot read the door's settings " + path + ": " + std::to_string(have) +
                 " bytes, not a whole record of " + std::to_string(image.size()));
    return image;
}

} // namespace

DoorListSettings ReadDoorListSettings(const std::string& doorFolder)
{
    bbsfiles::ConfigRecord record =
        bbsfiles::DecodeConfigRecord(recordBytes(entryNamed(doorFolder, bbsfiles::ConfigFileName)));
    DoorListSettings settings;
    std::string nameKind = record.NameKind.value();
    // The match is exact, with case and trailing spaces: "NAME" without its two spaces shows
    // nothing.
    settings.name = nameKind == "HANDLE" ? NameShown::Handle : nameKind == "NAME  " ? NameShown::UserName : NameShown::Nothing;
    std::string localCalls = record.LocalCalls.value();
    // Exact here too, down to the small i of "HiDE THEM". Any other text lists no call.
    settings.localCalls = localCalls == "SHOW THEM"   ? LocalCallsRule::Listed
                          : localCalls == "HiDE THEM" ? LocalCallsRule::Left
                                                      : LocalCallsRule::NoneListed;
    settings.localCallText = record.LocalCallText.value();
    // A text of "newcomer" is shown as "newco".
    settings.newCallText = record.NewCallText.value().substr(0, NewCallTextShown);
    return settings;
}

bool ShownOnWeb(const LastCallRecord& call, const DoorListSettings& settings)
{
    // Any attribute bit keeps the call off the page, not only the hidden one.
    if (call.Attribute != 0)
        return false;
    switch (settings.localCalls) {
    case LocalCallsRule::Listed: return true;
    // A speed of 0 marks a local call.
    case LocalCallsRule::Left: return call.ConnectSpeed > 0;
    case LocalCallsRule::NoneListed: return false;
    }
    return false;
}

std::string NameText(const LastCallRecord& call, const DoorListSettings& settings)
{
    switch (settings.name) {
    case NameShown::UserName: return call.UserName;
    case NameShown::Handle: return call.Handle;
    case NameShown::Nothing: return {};
    }
    return {};
}

std::string SpeedText(const LastCallRecord& call, const DoorListSettings& settings)
{
    return call.ConnectSpeed == 0 ? settings.localCallText : std::to_string(call.ConnectSpeed);
}

std::string CallsText(const LastCallRecord& call, const DoorListSettings& settings)
{
    std::string times = std::to_string(call.TimesCalled);
    // Only a count of exactly 1 is a new caller; 0 is shown as a number.
    return times == "1" ? settings.newCallText : times;
}

} // namespace callers
