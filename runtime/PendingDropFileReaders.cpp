// Drop-file families whose readers are not in this build yet: the session
// stops with a clear message instead of running with an unknown caller.
#include "runtime/DropFileDispatch.h"
#include <string>
#include "runtime/DropFileReaders.h"

namespace {

[[noreturn]] void notSupported(const char* fileName)
{
    DoorFatalError(std::string("Reading ") + fileName + " is not supported by this build");
}

} // namespace

void ReadPcBoard12() { notSupported("PCBOARD.SYS"); }
void ReadPcBoard15(bool) { notSupported("PCBoard.Sys"); }
void ReadDorinfo(bool) { notSupported("DORINFO.DEF"); }
void ReadInfoBbs() { notSupported("INFO.BBS"); }
void ReadChainTxt() { notSupported("CHAIN.TXT"); }
void ReadDoorSys() { notSupported("DOOR.SYS"); }
void ReadSfDoorsDat() { notSupported("SFDOORS.DAT"); }
void ReadJumperDat() { notSupported("JUMPER.DAT"); }
void ReadTribbsSys() { notSupported("TRIBBS.SYS"); }
