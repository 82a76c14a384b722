#include "pc/Machine.h"
#include "setup/SetupProgram.h"

int main(int argc, char** argv) { return pc::RunProgram(argc, argv, kestriva::SetupMain); }
