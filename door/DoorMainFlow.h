#pragma once
// The last-callers door from start to end: the configuration, the session,
// the sysop's ANSI screen and the list of callers drawn over it, page by page.
#include "door/ListColumns.h"

void DoorMain();
