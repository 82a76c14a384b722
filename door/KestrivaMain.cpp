#include "door/DoorMainFlow.h"
#include "pc/Machine.h"
#include "runtime/DoorStartup.h"

int main(int argc, char** argv)
{
    return pc::RunProgram(argc, argv, [] {
        DoorProgramInitialize();
        DoorMain();
    });
}
