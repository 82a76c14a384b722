#pragma once
// DOOR32.SYS, the drop file of BBSes that run native doors: eleven text
// lines, the caller's connection handed over as an inherited descriptor.
#include <cstdint>
#include <optional>
#include <string_view>

#include "bbsfiles/DropFileFacts.h"
#include "bbsfiles/DropFileRules.h"

namespace bbsfiles {

// Line 1 of DOOR32.SYS: how the caller is connected.
enum class Door32CommType : int32_t { Local = 0, Serial = 1, Telnet = 2 };

// The lines of DOOR32.SYS, counted from 1.
namespace Door32Line {
constexpr int CommType = 1, Handle = 2, Speed = 3, UserName = 6, Alias = 7, Minutes = 9, Emulation = 10,
              Node = 11;
}

// What a BBS writes on the handle line when it hands over no descriptor.
constexpr int NoHandlePassed = -1;

// A serial or telnet caller; any other comm type is a local session.
bool Door32IsRemote(int32_t commType);

// Line 10: the caller's emulation, as a graphics level (0 ASCII 1, 1 ANSI 3,
// 2 Avatar 3, 3 RIP 5, 4 the best the terminal has 3; anything else 1).
uint8_t Door32GraphicsLevel(int32_t emulation);

// The handle line holds a descriptor number and nothing else (spaces
// aside); nullopt for anything else.
std::optional<int> Door32Handle(std::string_view line);

// A local comm type (0) with a descriptor above 0 on the handle line: the
// file of a BBS that writes 0 for every caller and the caller's socket on
// line 2 (WWIV on Linux). A true local session passes -1 or 0 there.
bool Door32LocalWithHandle(const DropFileFacts& facts);

// The call, local as line 1 says: see Door32LocalWithHandle for a local
// line 1 beside a descriptor.
DropFileFacts Door32Facts(const TextLines& lines);

} // namespace bbsfiles
