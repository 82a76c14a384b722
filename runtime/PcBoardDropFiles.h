#pragma once
// PCBoard's binary drop files: the version 12 record "PCBOARD.SYS" and the
// version 14/15 record "PCBoard.Sys". Both are the first 128 bytes of their
// file; the readers (declared in runtime/DropFileReaders.h) fill
// DoorSession from the few fields the door needs.
#include <cstddef>
#include <cstdint>

constexpr std::size_t PcBoardRecordSize = 128;

// The value of a 4-byte real in Microsoft binary format: bytes 0..2 the
// mantissa (low byte first, bit 7 of byte 2 the sign), byte 3 the exponent
// biased by 129 with an implied leading 1; exponent 0 is the value 0.
double MsBinaryRealValue(const uint8_t* bytes);
