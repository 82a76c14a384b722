#pragma once
// The setup's one in-memory configuration record and the file it mirrors.
// Every change is written back at once, so the two stay equal between keys.
#include <functional>

#include "common/ConfigFile.h"

namespace kestriva {

ConfigRecord& SetupRecord();

// Reads record 0 of KESTRIVA.DAT into the in-memory record (a settings menu
// opening). Ends the program with an I/O error report when it can't.
void LoadSetupRecord();

// The save step of every Enter on a settings menu item: opens KESTRIVA.DAT
// for writing, reads record 0 into memory, runs the item's action, writes
// the record back at offset 0 and closes the file. Ends the program with an
// I/O error report on any failure; a failed write puts the bytes read at
// the start back, so the file never keeps a half-written record.
void SaveConfig(const std::function<void()>& action);

} // namespace kestriva
