#pragma once
// One preview: the real door, started as a BBS starts it for a remote
// caller, on an installation, with the preview's caller on COM1; then the
// caller's pages as pictures and its whole stream as an ANSI file.
//
// The door reads the installation as it is, with three files of the
// preview's own put in place of the installation's (never written there):
// the control file, the same with BBSTYPE DOORSYS added at its end; a
// DOOR.SYS for a caller on COM1 with ANSI; and, when --lastcall names one
// or the RA directory has none, another LASTCALL.BBS (the demo's by
// default). Its delays run on a clock of the preview's own, which moves
// only when the door waits.
#include "preview/PreviewOptions.h"

namespace preview {

// The exit code: the door's when it ended with an error of its own (its
// messages are on standard error), else 0 once the files are written.
int RunPreview(const PreviewOptions& options);

} // namespace preview
