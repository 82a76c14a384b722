#pragma once
// The setup's main menu over MenuScreen, and the credits page.
namespace kestriva {

// Draws the main menu's first screen: MenuScreen with the items, the bar on
// SETTiNGS 1 and its help line. The palette is faded out before and stays
// out; the caller fades in.
void DrawMainMenuStart();

// The main menu loop: until Esc or BACK 2 DOS.
void MainMenu();

// The credits page until a key is pressed; back with MenuScreen faded in.
void ShowInfoScreen();

} // namespace kestriva
