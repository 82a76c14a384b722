/*
 * Fills DoorSession from four kinds of drop file. Each reader loads the file's lines or fails with
 * its own message, has a bbsfiles function turn them into facts, stores the caller's name and
 * passes the facts to TakeDropFileCall. They differ in whether the name is one line to split or
 * two fields, and in what they set themselves.
 */
#include "runtime/DoorSysDropFiles.h"

#include "bbsfiles/Cp437Text.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

// The name of one line, split in two and upper-cased.
void takeSplitName(const bbsfiles::DropFileFacts& facts)
{
    StoreSplitName(bbsfiles::UpperCaseText(facts.userName), DoorSession.UserFirstName, DoorSession.UserLastName);
}

} // namespace

void ReadDoorSys()
{
    bbsfiles::DropFileFacts facts = bbsfiles::DoorSysFacts(
        DropFileLines::readOrFail(DoorSysFileName, "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS"));
    TakeDropFileCall(facts);
    takeSplitName(facts);
}

void ReadSfDoorsDat()
{
    bbsfiles::DropFileFacts facts = bbsfiles::SfDoorsFacts(
        DropFileLines::readOrFail(SfDoorsFileName, "Opening \"SFDOORS.DAT\".", "Cannot load SFDOORS.DAT"));
    takeSplitName(facts);
    TakeDropFileCall(facts);
}

void ReadJumperDat()
{
    // Cleared before the facts are taken, so a value set from them later stands.
    DoorSession.LocalMode = false;
    bbsfiles::DropFileFacts facts = bbsfiles::JumperFacts(
        DropFileLines::readOrFail(JumperFileName, "Opening JUMPER.DAT", "Cannot open JUMPER.DAT"));
    // The two names come separately and need no split; the start-up puts them in upper case
    // afterwards.
    StoreSessionText(DoorSession.UserFirstName, facts.firstName);
    StoreSessionText(DoorSession.UserLastName, facts.lastName);
    TakeDropFileCall(facts);
}

void ReadTribbsSys()
{
    DoorSession.LocalMode = false;
    bbsfiles::DropFileFacts facts = bbsfiles::TribbsFacts(
        DropFileLines::readOrFail(TribbsFileName, "Opening TRIBBS.SYS", "Cannot open TRIBBS.SYS"));
    takeSplitName(facts);
    TakeDropFileCall(facts);
    // A missing node is passed as -1. If no node number results, the one already in the session
    // stays.
    if (std::optional<uint8_t> node = bbsfiles::NodeNumber(facts.node.value_or(-1)))
        DoorSession.NodeNumber = *node;
    // The port runs at the locked speed of line 14, which also replaces the
    // connect speed.
    DoorSession.BaudRate = facts.lockedBaud.value_or(0);
    // Follows TakeDropFileCall so that these values are the ones that last. A locked speed of
    // 38400 sets both fields to 38400; none sets both to 0.
    DoorSession.LockedBaud = DoorSession.BaudRate;
}
