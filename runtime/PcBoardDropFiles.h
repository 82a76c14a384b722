#pragma once
// PCBoard's binary drop files, as bbsfiles/PcBoardFiles.h reads them: the
// version 12 record "PCBOARD.SYS" and the version 14/15 record
// "PCBoard.Sys". The readers are declared in runtime/DropFileReaders.h.
#include <cstdint>
#include <string_view>

#include "bbsfiles/DropFileNames.h"
#include "bbsfiles/PcBoardFiles.h"
#include "runtime/DropFileRules.h"

using bbsfiles::MsBinaryRealValue;
using bbsfiles::PcBoard12FileName;
using bbsfiles::PcBoard12FullName;
using bbsfiles::PcBoard12Speed;
using bbsfiles::PcBoard15ComPort;
using bbsfiles::PcBoard15FileName;
using bbsfiles::PcBoard15FullName;
using bbsfiles::PcBoard15Speed;
using bbsfiles::PcBoardRecord;
using bbsfiles::PcBoardRecordSize;

enum class PcBoardRead { Read, NotOpened, TooShort };
// The first record of the file of that DOS name, and the file's size. A
// file too short to hold a whole record is TooShort, so that no field is
// ever taken from bytes the file does not have.
PcBoardRead ReadPcBoardRecord(std::string_view dosName, PcBoardRecord& record, uint64_t& fileSize);
