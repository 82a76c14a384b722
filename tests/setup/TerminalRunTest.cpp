// The setup program as a sysop runs it: in a real terminal (tmux), driven by
// keys sent to it, its screen read back from the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/setup/SetupHarness.h"
#include "tests/support/HostCommand.h"

using namespace setup_test;
using kestriva::ConfigRecord;

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

// A tmux server of our own, its socket in the given directory, holding one
// 80x25 pane.
class TmuxPane {
public:
    // The server starts with remain-on-exit already set, so that a program
    // that ends at once still leaves its pane (and the screen it left) behind.
    explicit TmuxPane(const std::string& directory)
        : socket_(directory + "/tmux.socket"), config_(directory + "/tmux.conf"),
          exitStatusFile_(directory + "/exit-status")
    {
        testing_support::WriteHostFile(config_, "set-option -g remain-on-exit on\n");
    }
    ~TmuxPane() { tmux("kill-server"); }

    std::string tmux(const std::string& arguments) const
    {
        return testing_support::CommandOutput("tmux -S " + Quoted(socket_) + " -f " + Quoted(config_) + " " +
                                              arguments + " 2>/dev/null");
    }

    void start(const std::string& directory, const std::string& program, int columns = 80, int rows = 25)
    {
        // The pane's shell writes the exit status down: tmux itself can be
        // slow to collect a child that ended on a loaded machine.
        std::filesystem::remove(exitStatusFile_);
        const std::string command = Quoted(program) + "; echo $? > " + Quoted(exitStatusFile_);
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
             Quoted(directory) + " -e COLORTERM=truecolor " + Quoted(command));
    }

    void keys(const std::string& names) const { tmux("send-keys " + names); }
    void type(const std::string& text) const { tmux("send-keys -l " + Quoted(text)); }

    std::vector<std::string> screen(bool withColours = false) const
    {
        std::vector<std::string> rows;
        std::istringstream lines(tmux(withColours ? "capture-pane -p -e" : "capture-pane -p"));
        for (std::string line; std::getline(lines, line);)
            rows.push_back(line);
        rows.resize(25);
        return rows;
    }
    bool dead() const { return !exitStatusText().empty() && exitStatusText().back() == '\n'; }
    int exitStatus() const { return std::atoi(exitStatusText().c_str()); }

private:
    std::string exitStatusText() const { return testing_support::ReadHostFile(exitStatusFile_); }

    std::string socket_;
    std::string config_;
    std::string exitStatusFile_;
};

// Waits for a condition, for a generous while, polling the pane.
bool WaitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return condition();
}

bool RowHas(const TmuxPane& pane, int row, const std::string& text)
{
    return pane.screen()[static_cast<std::size_t>(row - 1)].find(text) != std::string::npos;
}

// The red level of the logo's top-left block (white in the image) as the
// terminal shows it, or -1 while nothing is drawn there.
int LogoRedLevel(const TmuxPane& pane)
{
    const std::string row = pane.screen(true)[1];
    std::size_t block = row.find("\u2588");
    if (block == std::string::npos)
        return -1;
    std::size_t colour = row.rfind("38;2;", block);
    if (colour == std::string::npos)
        return -1;
    return std::atoi(row.c_str() + colour + 5);
}

class SetupInTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    }
    const std::string program = std::string(KESTRIVA_BUILD_DIR) + "/kestriva-setup";
};

TEST_F(SetupInTerminal, FadesInEditsSavesAndSaysGoodbye)
{
    const std::string tail = "kept";
    SetupRun run(ValidRecord(), tail);   // the scratch directory and its KESTRIVA.DAT
    const std::string directory = std::filesystem::current_path().string();
    TmuxPane pane(directory);
    pane.start(directory, program);

    // The main menu fades in: the logo's white passes through darker shades.
    std::vector<int> levels;
    ASSERT_TRUE(WaitFor([&] {
        int level = LogoRedLevel(pane);
        if (level >= 0 && (levels.empty() || levels.back() != level))
            levels.push_back(level);
        return level == 255;
    })) << "the menu never reached full brightness";
    EXPECT_GT(levels.size(), 1u) << "no step of the fade was seen";
    EXPECT_LT(levels.front(), 255);
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 14, "SETTiNGS 1") && RowHas(pane, 23, "First Main Settings Menu"); }));

    // SETTiNGS 1, LOCAL CALLS: the first Enter stores HiDE THEM.
    pane.keys("Enter");
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 1, "KESTRIVA SETUP1") && RowHas(pane, 5, "SHOW THEM"); }));
    pane.keys("Down Down Enter");
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 5, "HiDE THEM"); }));
    ConfigRecord want = ValidRecord();
    want.LocalCalls.assign("HiDE THEM");
    ExpectFileHolds(run, want, tail);

    // PATH 2 FiLES: text typed at the end of the path, upper-cased.
    pane.keys("Up Up Enter");
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 3, "\u2592\u2592\u2592"); }));
    pane.keys("End");
    pane.type("door\\");
    pane.keys("Enter");
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 3, "C:\\BBS\\KESTRIVA\\DOOR\\ "); }));
    want.FilesPath.assign("C:\\BBS\\KESTRIVA\\DOOR\\");
    ExpectFileHolds(run, want, tail);

    // Esc back to the main menu, Esc out to DOS.
    pane.keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return RowHas(pane, 12, "KESTRIVA SETUP") && RowHas(pane, 14, "SETTiNGS 1"); }));
    pane.keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return pane.dead(); })) << "the program did not end:\n" << pane.tmux("capture-pane -p");
    EXPECT_EQ(pane.exitStatus(), 0);
    // What the terminal shows now and what scrolled off its top.
    std::string shown = pane.tmux("capture-pane -p -S -100");
    EXPECT_NE(shown.find("Thanx for using KESTRIVA ver 1.1 - one of tha cewlest LC's ever coded !"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Hope you will have phun with TOVRAK's first release."), std::string::npos) << shown;
    EXPECT_NE(shown.find("And don't forget: REMOTE XS ROOLEZ - NOTHiNG ELSE !"), std::string::npos) << shown;
    ExpectFileHolds(run, want, tail);
}

TEST_F(SetupInTerminal, WithoutATerminalItSaysSoInsteadOfWaitingForKeys)
{
    SetupRun run(ValidRecord());
    std::string command = Quoted(program) + " </dev/null 2>&1; echo \"exit $?\"";
    std::string output = testing_support::CommandOutput(command);
    EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
    EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
    ExpectFileHolds(run, ValidRecord());
}

TEST_F(SetupInTerminal, TooSmallATerminalIsToldAndLeftAlone)
{
    SetupRun run(ValidRecord());
    const std::string directory = std::filesystem::current_path().string();
    TmuxPane pane(directory);
    pane.start(directory, program, 60, 20);
    ASSERT_TRUE(WaitFor([&] { return pane.dead(); })) << "the program did not end";
    EXPECT_NE(pane.exitStatus(), 0);
    std::string shown = pane.tmux("capture-pane -p -S -100");
    EXPECT_NE(shown.find("at least 80x25"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("SETTiNGS"), std::string::npos) << shown;
    ExpectFileHolds(run, ValidRecord());
}

} // namespace
