#pragma once
// KESTRIVA.DAT through the DOS file layer: the setup writes the record, the
// door reads it. The record's bytes are laid out in bbsfiles/ConfigRecord.h.
#include <string_view>

#include "bbsfiles/ConfigRecord.h"

namespace kestriva {

using bbsfiles::ConfigFileName;
using bbsfiles::ConfigImage;
using bbsfiles::ConfigRecord;
using bbsfiles::ConfigRecordSize;
using bbsfiles::ControlFileName;
using bbsfiles::ControlFolderLimit;
using bbsfiles::DecodeConfigRecord;
using bbsfiles::EncodeConfigRecord;
using bbsfiles::TextField;

// Reads record 0 of the named file; a missing, unreadable or short file
// ends the program with an I/O error report naming the file.
ConfigRecord ReadConfigFile(std::string_view dosName);

// Writes the record at offset 0 of an existing file in one step and makes
// it durable; later bytes of a longer file stay. Ends the program with an
// I/O error report on failure.
void WriteConfigFile(std::string_view dosName, const ConfigRecord& record);

} // namespace kestriva
