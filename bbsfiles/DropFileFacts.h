#pragma once
// What a drop file says of the call, each family read into the same plain
// record: the door takes what its session needs, kestriva-callers what the
// list keeps. What a family does not carry stays empty or absent.
#include <cstdint>
#include <optional>
#include <string>

namespace bbsfiles {

struct DropFileFacts {
    // The caller's name as the file writes it: the real name where the
    // family has one beside the alias, and the line it is on (0 in a
    // binary record).
    std::string userName;
    int nameLine = 0;
    // Families that write the name in two fields (DORINFO, JUMPER.DAT, the
    // version 14/15 PCBoard record) give both, as written.
    std::string firstName;
    std::string lastName;
    std::string handle;   // the alias
    std::string city;
    std::string sysopName;

    int32_t baudRate = 0;                 // the connect speed
    std::optional<int32_t> lockedBaud;    // TRIBBS.SYS: the port's locked speed
    bool local = false;                   // a session without a caller's line
    std::optional<uint8_t> comPort;       // where the family names the port
    int32_t minutesLeft = 0;              // as the file gives them, uncut
    uint8_t graphicsLevel = 1;            // 1 none, 2 graphics, 3 colour, 5 RIP
    std::optional<int32_t> node;          // as written: the list keeps 0 to 255
    std::optional<int32_t> timesCalled;

    // DOOR32.SYS: the comm type and the handle line as written.
    int32_t commType = 0;
    std::string handleLine;
};

} // namespace bbsfiles
