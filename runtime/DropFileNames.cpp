/*
 * Maps a BbsType code to a bare file name, without DropFilePath and without touching the disk; the
 * cases must match the reader table in LoadDropFile's file.
 */
#include "runtime/DropFileNames.h"

#include "runtime/Door32DropFile.h"
#include "runtime/DoorSysDropFiles.h"
#include "runtime/DorinfoDropFiles.h"
#include "runtime/PcBoardDropFiles.h"

std::string DropFileNameOf(uint8_t bbsType, uint8_t node)
{
    switch (bbsType) {
    // For node 12 these codes give DORINFOC.DEF, while code 9 gives DORINFO1.DEF.
    case 3: case 7: return DorinfoFileName(node);
    case 9: return DorinfoFileName(1);
    case 4: return PcBoard12FileName;
    case 5: return ChainTxtFileName;
    case 6: case 10: return PcBoard15FileName;
    case 8: return InfoBbsFileName;
    case 11: return DoorSysFileName;
    case 12: return SfDoorsFileName;
    case 13: return JumperFileName;
    case 14: return TribbsFileName;
    case 15: return Door32FileName;
    default: return {};
    }
}
