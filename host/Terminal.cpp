// Placeholder until the terminal backend lands: no terminal is used.
#include "host/Terminal.h"

namespace host {

struct Terminal::State {};

Terminal::Terminal() : state_(nullptr) {}
Terminal::~Terminal() = default;
bool Terminal::Available() { return false; }
std::string Terminal::open() { return "no terminal support"; }
bool Terminal::isOpen() const { return false; }
void Terminal::draw(const ScreenImage&) {}
void Terminal::pollKeys(const std::function<void(HostKey)>&) {}
int Terminal::inputDescriptor() const { return -1; }
void Terminal::restore() {}
void InstallSignalHandlers(Terminal*) {}
int TakePendingSignal() { return 0; }

} // namespace host
