#pragma once
// The readers of the BBS drop files. Each works on DoorSession and ends the
// program through DoorFatalError when its file cannot be opened.
#include <cstdint>

// The three BBS types that leave a DORINFO file: RBBS reads the node's file;
// QUICK does too and counts its graphics codes from 1; DORINFO1 counts from 1
// and reads DORINFO1.DEF whatever the node.
enum class DorinfoVariant : uint8_t { Rbbs, Quick, NodeOne };

void ReadPcBoard12();                  // PCBOARD.SYS, version 12 record
void ReadPcBoard15(bool honourRip);    // PCBoard.Sys, version 14/15 record
void ReadDorinfo(DorinfoVariant variant); // DORINFOn.DEF
void ReadInfoBbs();                    // INFO.BBS
void ReadChainTxt();                   // CHAIN.TXT
void ReadDoorSys();                    // DOOR.SYS
void ReadSfDoorsDat();                 // SFDOORS.DAT
void ReadJumperDat();                  // JUMPER.DAT
void ReadTribbsSys();                  // TRIBBS.SYS
void ReadDoor32Sys();                  // DOOR32.SYS
void LocalLogon();                     // the sysop at the keyboard
void MaintenanceLogon();               // no caller: a BBS event
