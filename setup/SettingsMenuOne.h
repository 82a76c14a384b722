#pragma once
// The first settings menu: where the door's files and the sysop's screen
// are, which callers are listed and how, the list's colour, effect,
// columns and rows.
namespace kestriva {

void SettingsMenu1();

} // namespace kestriva
