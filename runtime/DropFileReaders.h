#pragma once
// The readers of the BBS drop files. Each works on DoorSession and ends the
// program through DoorFatalError when its file cannot be opened.

void ReadPcBoard12();                  // PCBOARD.SYS, version 12 record
void ReadPcBoard15(bool honourRip);    // PCBoard.Sys, version 14/15 record
void ReadDorinfo(bool nodeOne);        // DORINFOn.DEF; nodeOne reads DORINFO1.DEF
void ReadInfoBbs();                    // INFO.BBS
void ReadChainTxt();                   // CHAIN.TXT
void ReadDoorSys();                    // DOOR.SYS
void ReadSfDoorsDat();                 // SFDOORS.DAT
void ReadJumperDat();                  // JUMPER.DAT
void ReadTribbsSys();                  // TRIBBS.SYS
void LocalLogon();                     // the sysop at the keyboard
void MaintenanceLogon();               // no caller: a BBS event
