/*
 * Fills DoorSession from three families of text drop files. Each reader gets its lines through
 * DropFileLines::readOrFail, which does not return when the file cannot be opened, and lets the
 * bbsfiles library turn them into facts. Names then go into the session's name fields and
 * TakeDropFileCall stores port, speed, time and graphics.
 */
#include "runtime/DorinfoDropFiles.h"

#include "bbsfiles/Cp437Text.h"
#include "dos/Console.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

void ReadDorinfo(DorinfoVariant variant)
{
    // This must precede the DorinfoFacts call, which is handed the flag. For Rbbs the flag keeps
    // the value the session already had.
    if (variant != DorinfoVariant::Rbbs)
        DoorSession.ColorCodeOne = true;
    uint8_t node = variant == DorinfoVariant::NodeOne ? 1 : DoorSession.NodeNumber;

    bbsfiles::DropFileFacts facts = bbsfiles::DorinfoFacts(
        DropFileLines::readOrFail(DorinfoFileName(node), "", "Can't open " + DorinfoFileName(node)),
        DoorSession.ColorCodeOne);
    TakeDropFileCall(facts);
    StoreSessionText(DoorSession.UserFirstName, bbsfiles::UpperCaseText(facts.firstName));
    StoreSessionText(DoorSession.UserLastName, bbsfiles::UpperCaseText(facts.lastName));
}

void ReadInfoBbs()
{
    // The notice is written here, so readOrFail gets an empty one and opens the file without
    // printing.
    dos::console::WriteLn("Opening file \"info.bbs\"");
    bbsfiles::DropFileFacts facts =
        bbsfiles::InfoBbsFacts(DropFileLines::readOrFail(InfoBbsFileName, "", "Error in opening \"info.bbs\""));
    StoreSplitName(facts.userName, DoorSession.UserFirstName, DoorSession.UserLastName, true);
    TakeDropFileCall(facts);
}

void ReadChainTxt()
{
    dos::console::WriteLn("Opening file \"Chain.txt\"");
    bbsfiles::DropFileFacts facts =
        bbsfiles::ChainTxtFacts(DropFileLines::readOrFail(ChainTxtFileName, "", "Error in opening \"Chain.txt\""));
    // The door names the caller by the alias of line 2.
    StoreSplitName(facts.handle, DoorSession.UserFirstName, DoorSession.UserLastName);
    TakeDropFileCall(facts);
    StoreSplitName(facts.sysopName, DoorSession.SysopFirstName, DoorSession.SysopLastName);
}
