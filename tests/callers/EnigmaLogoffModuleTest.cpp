// share/enigma/kestriva_logoff.js, ENiGMA½'s logoff module of ours, driven
// by node as ENiGMA½ drives a module of mods/: moduleInitialize with the
// system's event bus, UserLogin while the caller's connection is listed,
// UserLogoff once it is gone. The program it runs is this build's
// kestriva-callers, on a LASTCALL.BBS with open calls on two nodes.
//
// The bus is a stand-in written from ENiGMA½'s core (events.js,
// system_events.js, client_connections.js: the same names and event
// objects). With KESTRIVA_ENIGMA_DIR naming an installed ENiGMA½ (its
// node_modules in place, as ../shared/peers/enigma/README.md installs it)
// the hang-up runs once more on that tree's own core; without it that run
// says it was skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/callers/CallersProgram.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;
using testing_support::RunCommand;
using testing_support::ShellQuoted;
namespace fs = std::filesystem;

namespace {

const std::string ModuleSource = std::string(KESTRIVA_SOURCE_DIR) + "/share/enigma/kestriva_logoff.js";

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    testing_support::WriteHostFile(path.string(), text);
}

// ENiGMA½'s core as the module meets it: the bus with its system event
// names, the list of connections, the configuration and the log.
void writeStandInCore(const fs::path& core, const std::string& configuration)
{
    writeFile(core / "system_events.js",
              "module.exports = { UserLogin: 'codes.l33t.enigma.system.user_login',\n"
              "  UserLogoff: 'codes.l33t.enigma.system.user_logoff' };\n");
    writeFile(core / "events.js",
              "const events = require('events');\n"
              "const SystemEvents = require('./system_events.js');\n"
              "module.exports = new (class Events extends events.EventEmitter {\n"
              "  getSystemEvents() { return SystemEvents; } })();\n");
    writeFile(core / "client_connections.js",
              "const Events = require('./events.js');\n"
              "const clientConnections = [];\n"
              "exports.clientConnections = clientConnections;\n"
              "exports.removeClient = client => {\n"
              "  clientConnections.splice(clientConnections.indexOf(client), 1);\n"
              "  Events.emit(Events.getSystemEvents().UserLogoff, { user: client.user, minutesOnline: 3 });\n"
              "};\n");
    writeFile(core / "config.js", "exports.get = () => (" + configuration + ");\n");
    writeFile(core / "logger.js",
              "exports.log = { warn: (o, m) => console.error(m + ' ' + JSON.stringify(o)),\n"
              "  info: () => {}, debug: () => {}, trace: () => {} };\n");
}

// As ENiGMA½ runs: the module initialised with the bus, callers on nodes 3
// and 5 log in (their connections listed, as user_login.js emits), then the
// caller of node 3, not the newest login, hangs up (client_connections.js's
// removeClient), and one whose login the module never saw logs off.
constexpr const char* Driver = R"(
const path = require('path');
const core = path.join(__dirname, 'core');
// ENiGMA½'s logger is made by its start-up, which does not run here.
const logger = require(path.join(core, 'logger.js'));
if (!logger.log) {
  const quiet = () => {};
  logger.log = { info: quiet, debug: quiet, trace: quiet,
                 warn: (o, m) => console.error(m + ' ' + JSON.stringify(o)) };
}
const Events = require(path.join(core, 'events.js'));
const connections = require(path.join(core, 'client_connections.js'));
const mod = require(path.join(__dirname, 'mods', 'kestriva_logoff.js'));
function client(node, id) {
  const user = { userId: node, sessionId: id, properties: {}, isValid: () => true,
                 isAuthenticated: () => true, isVisible: () => true };
  return { node, session: { id: node, uniqueId: id }, user, end: () => {} };
}
mod.moduleInitialize({ events: Events }, err => {
  if (err) { console.error('init: ' + err); process.exit(1); }
  const three = client(3, 'aaa'), five = client(5, 'bbb');
  for (const c of [three, five]) {
    connections.clientConnections.push(c);
    Events.emit(Events.getSystemEvents().UserLogin, { user: c.user });
  }
  connections.removeClient(three);
  Events.emit(Events.getSystemEvents().UserLogoff, { user: client(9, 'ccc').user, minutesOnline: 1 });
});
)";

struct EnigmaTree {
    testing_support::ScratchDirectory scratch{"enigma-module", "/tmp"};
    fs::path root = scratch.path();
    std::string file = scratch.file("LASTCALL.BBS");
};

// Puts the module and the driver in place, on the stand-in core or on a
// real ENiGMA½'s core (a link to it: node resolves its own requires there).
void layOut(EnigmaTree& tree, const std::string& configuration, const std::string& realEnigma = "")
{
    writeFile(tree.root / "mods" / "kestriva_logoff.js", testing_support::ReadHostFile(ModuleSource));
    writeFile(tree.root / "driver.js", Driver);
    if (!realEnigma.empty())
        fs::create_directory_symlink(fs::path(realEnigma) / "core", tree.root / "core");
    else
        writeStandInCore(tree.root / "core", configuration);
}

std::string installedEnigma()
{
    const char* dir = std::getenv("KESTRIVA_ENIGMA_DIR");
    return dir ? dir : "";
}

void recordOpenCalls(const std::string& file)
{
    for (const auto& [name, node] : {std::pair{"Tawny Owl", "3"}, std::pair{"Barn Owl", "5"}})
        ASSERT_EQ(RunCallers({"--file", file, "add", "--name", name, "--node", node, "--logon", "20:00"}).exitCode, 0);
}

testing_support::CommandRun runNode(const EnigmaTree& tree, const std::string& environment = "")
{
    return RunCommand(environment + " node " + ShellQuoted((tree.root / "driver.js").string()) + " 2>&1");
}

} // namespace

class EnigmaLogoffModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RunCommand("command -v node").code != 0)
            GTEST_SKIP() << "node is not installed";
    }
};

// The hang-up of node 3's caller ends node 3's call, and only that one.
void expectHangUpEndsItsNodesCall(const std::string& realEnigma)
{
    EnigmaTree tree;
    layOut(tree, "{ kestriva: { callers: '" + CallersProgram() + "', file: '" + tree.file + "' } }", realEnigma);
    recordOpenCalls(tree.file);
    // A real core has no configuration here: the program on PATH, the file under RA.
    std::string environment = "PATH=" + ShellQuoted(fs::path(CallersProgram()).parent_path().string() + ":/usr/bin:/bin") +
                              " RA=" + ShellQuoted(tree.root.string());
    testing_support::CommandRun run = runNode(tree, environment);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output, "");

    std::vector<LastCallRecord> records = RecordsOf(tree.file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].UserName, "Tawny Owl");
    EXPECT_EQ(records[0].LogoffTime.size(), 5u) << "node 3's logoff: " << records[0].LogoffTime;
    EXPECT_EQ(records[1].UserName, "Barn Owl");
    EXPECT_EQ(records[1].LogoffTime, "") << "node 5 is still on";
}

TEST_F(EnigmaLogoffModuleTest, AHangUpEndsTheCallOfTheNodeTheCallerLoggedInOn)
{
    expectHangUpEndsItsNodesCall("");
}

TEST_F(EnigmaLogoffModuleTest, UnderTheRealEnigmaCoreAHangUpEndsItsNodesCall)
{
    std::string real = installedEnigma();
    if (real.empty() || !fs::is_directory(fs::path(real) / "node_modules"))
        GTEST_SKIP() << "no installed ENiGMA½ (set KESTRIVA_ENIGMA_DIR to one with its node_modules)";
    expectHangUpEndsItsNodesCall(real);
}

TEST_F(EnigmaLogoffModuleTest, AProgramThatFailsIsLoggedAndTheFileKept)
{
    EnigmaTree tree;
    layOut(tree, "{ kestriva: { callers: '/nonexistent/kestriva-callers', file: '" + tree.file + "' } }");
    recordOpenCalls(tree.file);
    std::string before = testing_support::ReadHostFile(tree.file);
    testing_support::CommandRun run = runNode(tree);
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("KESTRIVA: the logoff time was not recorded"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"node\":3"), std::string::npos) << run.output;
    EXPECT_EQ(testing_support::ReadHostFile(tree.file), before);
}

// With a configuration naming the file, RA plays no part: the module
// passes --file, and the list under RA is not touched.
TEST_F(EnigmaLogoffModuleTest, TheConfiguredFileWinsOverRa)
{
    EnigmaTree tree;
    layOut(tree, "{ kestriva: { callers: '" + CallersProgram() + "', file: '" + tree.file + "' } }");
    recordOpenCalls(tree.file);
    testing_support::ScratchDirectory ra("enigma-ra", "/tmp");
    testing_support::CommandRun run = runNode(tree, "RA=" + ShellQuoted(ra.path()));
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_FALSE(fs::exists(ra.file("LASTCALL.BBS")));
    EXPECT_EQ(RecordsOf(tree.file)[0].LogoffTime.size(), 5u);
}
