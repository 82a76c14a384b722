// One DOOR.SYS read by the door and by kestriva-callers add: both take the
// facts through the same reader of bbsfiles/, so what the door's session
// holds and what the list records agree line by line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bbsfiles/Cp437Text.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "tests/callers/CallersProgram.h"
#include "tests/support/HostFiles.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

using namespace callers_test;
using nlohmann::json;

namespace {

std::string dosFolder(std::string folder)
{
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    return folder + "\\";
}

struct Sample {
    const char* folder;   // under tests/fixtures/dropfiles/samples/
    const char* file;
};

} // namespace

TEST(OneReaderTest, TheDoorAndTheListTakeTheSameFactsFromOneDoorSys)
{
    const Sample samples[] = {
        {"wwiv5-node1-telnet", "door.sys"},
        {"enigma-node1-telnet", "DOOR.SYS"},
        {"doorsys-local", "DOOR.SYS"},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.folder);
        std::string folder = testing_support::FixturePath(std::string("dropfiles/samples/") + sample.folder);

        testing_support::BootTestDoor();
        DoorSession.DropFilePath = dosFolder(folder);
        bool read = false;
        testing_support::RunAsProgram([&] {
            ReadDoorSys();
            read = true;
        });
        ASSERT_TRUE(read) << "the door did not read " << sample.file;

        testing_support::ScratchDirectory scratch{"one-reader"};
        std::string list = scratch.file("LASTCALL.BBS");
        ProgramRun added = RunCallers({"--file", list, "add", folder + "/" + sample.file, "--logon", "12:00"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        ProgramRun listing = RunCallers({"--file", list, "list", "--json"});
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        json call = json::parse(listing.out.substr(0, listing.out.find('\n')));

        // Line 10, the name: the door splits and upper-cases it.
        std::string name = call["name"];
        std::string doorName = DoorSession.UserFirstName +
                               (DoorSession.UserLastName.empty() ? "" : " " + DoorSession.UserLastName);
        EXPECT_EQ(bbsfiles::UpperCaseText(name), doorName);
        // Line 1, the port: COM0 is a local session, recorded at speed 0;
        // line 5, the speed, otherwise.
        EXPECT_EQ(call["speed"] == 0, DoorSession.LocalMode);
        if (!DoorSession.LocalMode) {
            EXPECT_EQ(call["speed"], std::min(DoorSession.BaudRate, 65535));
        }
    }
}
