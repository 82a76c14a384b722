#pragma once
// The sysop's screen: the virtual PC's text screen drawn on the terminal at
// the defined points (PresentScreen of machine/DefinedPoints reaches it), and
// the terminal's keys fed to the PC keyboard.
#include <string>

namespace host {
class Terminal;
}

namespace pc {

// From now on the screen is drawn on terminal and its keys are read into the
// keyboard.
void StartPresenting(host::Terminal* terminal);
// Stops drawing and reading keys; the terminal stays open.
void StopPresenting();
// True between StartPresenting and StopPresenting.
bool Presenting();

// A line of the host's own shown on the bottom row of the sysop's terminal
// over the screen (video memory is left as it is) until called with an
// empty text; drawn at once. Also the terminal's bell rings for the bells
// drawn (a few a second at most), and a resized terminal is drawn whole.
void ShowScreenNotice(std::string text);

} // namespace pc
