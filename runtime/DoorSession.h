#pragma once
// Everything the door runtime knows about the session: who the caller is,
// how the line is reached, how much time there is, how the status line
// looks, and the flags of the command line and control file. One instance
// for the whole run, filled by the start-up, the control file and the
// drop-file reader.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class ForcedSessionMode : uint8_t { Normal, Local, Maintenance };

constexpr int PortCount = 4;

struct DoorSessionRecord {
    std::string UserFirstName;        // at most 30
    std::string UserLastName;         // at most 30
    std::string SysopFirstName;       // at most 30
    std::string SysopLastName;        // at most 30
    uint8_t BbsType = 1;
    uint8_t ComPort = 0;              // 1 for COM1; 0 none
    int32_t BaudRate = 0;             // 0 local
    int32_t LockedBaud = 0;           // 0 not locked
    bool LocalMode = false;
    uint8_t NodeNumber = 1;
    int16_t MinutesLeft = 0;
    uint16_t MaxMinutes = 999;
    uint16_t InactivityMinutes = 0;   // 0: no limit
    uint8_t GraphicsLevel = 1;
    bool StatusLineOn = true;
    uint8_t StatusForeground = 7;
    uint8_t StatusBackground = 1;
    bool LocalColor = true;
    bool ColorCodeOne = false;
    bool UseFossil = false;
    bool ExtendedFossil = false;
    bool UseDigiBoard = false;
    std::array<uint16_t, PortCount> PortBase{};
    std::array<uint8_t, PortCount> PortIrq{};
    bool LocalDisplayOff = false;
    bool KeepNetworkKind = false;
    bool LocalRip = false;
    bool Door32Telnet = true;         // DOOR32TELNET OFF: the BBS took telnet out
    std::string DropFilePath;         // empty or ending in a backslash
    ForcedSessionMode ForcedMode = ForcedSessionMode::Normal;
    std::string ControlFileSuffix;    // at most 2
    std::string LastCallersFile;      // LASTCALL; empty: the one under RA
    std::optional<std::string> RecordCallOptions;   // RECORDCALL's options; unset: the call is not recorded
    bool NodeFromCommandLine = false; // /N was given
    std::string DropFileRead;         // the drop file the reader opened (DOS name); empty: none
};

extern DoorSessionRecord DoorSession;

// Text limits of the session's fields.
constexpr std::size_t NameFieldLimit = 30;

// Stores text into a session text field, cut to the field's limit.
void StoreSessionText(std::string& field, std::string_view text, std::size_t limit = NameFieldLimit);
