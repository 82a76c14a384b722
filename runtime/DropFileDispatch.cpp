/*
 * Picks a reader by the session's BbsType, runs it, and then brings the result into the form the
 * door expects. The readers are plain functions without arguments that leave their results in
 * DoorSession, so lambdas bind the variant or RIP choice where a reader needs one. Fatal errors
 * from the readers also end here, in DoorFatalError.
 */
#include "runtime/DropFileDispatch.h"

#include <string>

#include "bbsfiles/Cp437Text.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "dos/ProgramRun.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"

namespace {

using Reader = void (*)();

// The reader for each BbsType code; code 2 has none.
constexpr Reader ReaderForBbsType[] = {
    MaintenanceLogon,                   // 0  /F or /H
    LocalLogon,                         // 1  LOCAL
    nullptr,                            // 2
    [] { ReadDorinfo(DorinfoVariant::Quick); },   // 3  QUICK
    ReadPcBoard12,                      // 4  PCB12
    ReadChainTxt,                       // 5  WWIV
    [] { ReadPcBoard15(true); },        // 6  PCB15
    [] { ReadDorinfo(DorinfoVariant::Rbbs); },    // 7  RBBS
    ReadInfoBbs,                        // 8  PHOENIX
    [] { ReadDorinfo(DorinfoVariant::NodeOne); }, // 9  DORINFO1
    [] { ReadPcBoard15(false); },       // 10 PCB14
    ReadDoorSys,                        // 11 DOORSYS
    ReadSfDoorsDat,                     // 12 SPITFIRE
    ReadJumperDat,                      // 13 2AM
    ReadTribbsSys,                      // 14 TRIBBS
    ReadDoor32Sys,                      // 15 DOOR32
};

} // namespace

void LoadDropFile()
{
    // LocalLogon and MaintenanceLogon assign neither field, so these resets keep values of an
    // earlier load out of their sessions.
    DoorSession.BaudRate = 0;
    DoorSession.DropFileRead.clear();
    // A code past the table and the null entry of code 2 both run no reader, and the session keeps
    // the names and minutes it had.
    if (DoorSession.BbsType < std::size(ReaderForBbsType)) {
        if (Reader reader = ReaderForBbsType[DoorSession.BbsType])
            reader();
    }
    DoorSession.UserFirstName = bbsfiles::UpperCaseText(DoorSession.UserFirstName);
    DoorSession.UserLastName = bbsfiles::UpperCaseText(DoorSession.UserLastName);
    // A maximum of 60 cuts 90 minutes to 60 but leaves 45 alone. The local sessions' time passes
    // through this cap too.
    if (DoorSession.MinutesLeft > static_cast<int32_t>(DoorSession.MaxMinutes))
        DoorSession.MinutesLeft = static_cast<int16_t>(DoorSession.MaxMinutes);
}

void DoorFatalError(std::string_view message, std::string_view sysopDetail)
{
    dos::OpenLocalScreen(dos::LocalSession::Watched);
    std::string line = "ERROR: " + std::string(message);
    dos::console::Write("\x07\x07");
    dos::console::WriteLn(line);
    dos::console::Write("\x07\x07");
    // Queued before the sysop's detail, so the detail follows the error line.
    pc::AddExitReport(line);
    if (!sysopDetail.empty())
        pc::AddExitReport(std::string(sysopDetail));
    dos::console::Delay(2000);
    dos::Halt(0);
}
