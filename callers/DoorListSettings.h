#pragma once
// The door's settings that shape its list, as the web page follows them:
// which name it shows, whether it lists local calls, and its texts for a
// local call and a new caller. Read from the door's KESTRIVA.DAT, or the
// page's own defaults when no door is named.
#include <string>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

enum class NameShown { UserName, Handle, Nothing };
// LocalCalls: "SHOW THEM", "HiDE THEM", or another text, with which the
// door lists no call at all.
enum class LocalCallsRule { Listed, Left, NoneListed };

struct DoorListSettings {
    NameShown name = NameShown::UserName;
    LocalCallsRule localCalls = LocalCallsRule::Listed;
    std::string localCallText = "local";   // code page 437, as the door holds it
    std::string newCallText = "new";
};

// The settings of KESTRIVA.DAT in doorFolder (a Linux folder; the name is
// matched exactly, then without regard to case). A file that is missing,
// unreadable or shorter than a record is bad input.
DoorListSettings ReadDoorListSettings(const std::string& doorFolder);

// Whether the call is on the web page: the door's rule, except that a
// hidden caller is never shown whatever the door's HiDDEN FLAG says.
bool ShownOnWeb(const LastCallRecord& call, const DoorListSettings& settings);

// The texts of a row as the door draws them, still in code page 437.
std::string NameText(const LastCallRecord& call, const DoorListSettings& settings);
std::string SpeedText(const LastCallRecord& call, const DoorListSettings& settings);
std::string CallsText(const LastCallRecord& call, const DoorListSettings& settings);

} // namespace callers
