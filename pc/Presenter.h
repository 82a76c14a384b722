#pragma once
// The sysop's screen: the virtual PC's text screen drawn on the terminal at
// the defined points (PresentScreen of the service points reaches it), and
// the terminal's keys fed to the PC keyboard.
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

} // namespace pc
