#pragma once
// DOOR32.SYS, as bbsfiles/Door32File.h reads it; the caller's connection is
// handed over as an inherited descriptor. The reader is declared in
// runtime/DropFileReaders.h.
#include "bbsfiles/Door32File.h"
#include "bbsfiles/DropFileNames.h"

using bbsfiles::Door32CommType;
using bbsfiles::Door32FileName;
using bbsfiles::Door32GraphicsLevel;
using bbsfiles::Door32IsRemote;
namespace Door32Line = bbsfiles::Door32Line;
