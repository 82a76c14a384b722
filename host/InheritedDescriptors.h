#pragma once
// The descriptors the process was started with: a BBS hands a door its
// caller's connection this way, and names it in a drop file. They are noted
// when a program run begins, before the program opens any of its own, so
// that a number naming one of the program's own descriptors (its terminal,
// its signal pipe, a file it reads) is never taken for the caller's line.
#include <string>

namespace host {

// Notes the descriptors open now that survive an exec (those without
// close-on-exec: the program's own are all close-on-exec).
void NoteInheritedDescriptors();

// True when the descriptor was noted; before any note, every open one.
bool IsInheritedDescriptor(int descriptor);

// A descriptor the program opened, renumbered above every inherited one and
// close-on-exec; itself when it already is above them or cannot be moved.
int AboveInheritedDescriptors(int descriptor);

// Why an open descriptor cannot carry a conversation with a caller (a
// directory, a listening socket, one end of a pipe, /dev/null, a file);
// empty when it is a connected socket or a terminal open both ways.
std::string ConnectionProblem(int descriptor);

} // namespace host
