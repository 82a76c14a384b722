#pragma once
// The DOOR.SYS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS drop files, as
// bbsfiles/DoorSysFiles.h reads them. The readers are declared in
// runtime/DropFileReaders.h.
#include "bbsfiles/DoorSysFiles.h"
#include "bbsfiles/DropFileNames.h"

using bbsfiles::DoorSysComPort;
using bbsfiles::DoorSysFileName;
using bbsfiles::JumperFileName;
using bbsfiles::SfDoorsFileName;
using bbsfiles::TribbsFileName;
namespace DoorSysLine = bbsfiles::DoorSysLine;
namespace SfDoorsLine = bbsfiles::SfDoorsLine;
namespace JumperLine = bbsfiles::JumperLine;
namespace TribbsLine = bbsfiles::TribbsLine;
