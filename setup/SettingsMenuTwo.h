#pragma once
// The second settings menu: the texts for local and new calls, the prompt,
// the date and the closing return text.
namespace kestriva {

void SettingsMenu2();

} // namespace kestriva
