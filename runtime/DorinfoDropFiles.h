#pragma once
// The DORINFOn.DEF, INFO.BBS and CHAIN.TXT drop files, as
// bbsfiles/DorinfoFiles.h reads them. The readers are declared in
// runtime/DropFileReaders.h.
#include "bbsfiles/DorinfoFiles.h"
#include "bbsfiles/DropFileNames.h"
#include "runtime/DropFileRules.h"

using bbsfiles::ChainTxtFileName;
using bbsfiles::ChainTxtLocal;
using bbsfiles::DorinfoComPort;
using bbsfiles::DorinfoFileName;
using bbsfiles::DorinfoNodeText;
using bbsfiles::DorinfoSpeed;
using bbsfiles::InfoBbsFileName;
using bbsfiles::InfoBbsLocal;
using bbsfiles::InfoBbsNameLength;
namespace DorinfoLine = bbsfiles::DorinfoLine;
namespace InfoBbsLine = bbsfiles::InfoBbsLine;
namespace ChainTxtLine = bbsfiles::ChainTxtLine;
