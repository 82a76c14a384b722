/*
 * Checks how a line setting becomes a LineSpec and what the caller is told when that fails.
 * ParseLineSpec sorts the text by prefix into a kind with its path, host, port or descriptor, and
 * OpenLine then tries the real thing. Both report trouble through the problem string, so the
 * tables pair a setting with the expected fields or with a piece of the expected message.
 */
#include <gtest/gtest.h>

#include "host/LineSpec.h"

using host::LineSpec;
using Kind = host::LineSpec::Kind;

namespace {

TEST(LineSpecTest, SettingsNameTheirLines)
{
    struct Case {
        const char* setting;
        Kind kind;
        bool telnet;
        std::string pathOrHost;
        // One column serves both meanings: a port for Connect and Listen, a descriptor for
        // Descriptor. For the other kinds the 0 is a filler that is not compared.
        int portOrFd;
    } cases[] = {
        {"", Kind::Device, false, "/dev/ttyS2", 0},
        {"/dev/pts/7", Kind::Device, false, "/dev/pts/7", 0},
        {"tcp:bbs.example:23", Kind::Connect, false, "bbs.example", 23},
        {"tcp:[::1]:2323", Kind::Connect, false, "::1", 2323},
        {"telnet+tcp:127.0.0.1:65535", Kind::Connect, true, "127.0.0.1", 65535},
        {"listen:2323", Kind::Listen, false, "127.0.0.1", 2323},
        {"listen:0.0.0.0:23", Kind::Listen, false, "0.0.0.0", 23},
        {"telnet+listen:[::1]:0", Kind::Listen, true, "::1", 0},
        {"unix:/run/bbs/node1.sock", Kind::UnixConnect, false, "/run/bbs/node1.sock", 0},
        {"telnet+unix:relative/node.sock", Kind::UnixConnect, true, "relative/node.sock", 0},
        {"fd:5", Kind::Descriptor, false, "", 5},
        {"telnet+fd:0", Kind::Descriptor, true, "", 0},
        {"stdio", Kind::Stdio, false, "", 0},
    };
    for (const Case& c : cases) {
        std::string problem;
        // The 2 shows up in the empty setting alone, which falls back to /dev/ttyS2; a setting
        // with text names its own line.
        auto spec = host::ParseLineSpec(c.setting, 2, problem);
        ASSERT_TRUE(spec) << c.setting << ": " << problem;
        EXPECT_EQ(spec->kind, c.kind) << c.setting;
        EXPECT_EQ(spec->telnet, c.telnet) << c.setting;
        if (c.kind == Kind::Device || c.kind == Kind::UnixConnect) {
            EXPECT_EQ(spec->path, c.pathOrHost) << c.setting;
        }
        if (c.kind == Kind::Connect || c.kind == Kind::Listen) {
            EXPECT_EQ(spec->hostName, c.pathOrHost) << c.setting;
            EXPECT_EQ(spec->port, c.portOrFd) << c.setting;
        }
        if (c.kind == Kind::Descriptor) {
            EXPECT_EQ(spec->fd, c.portOrFd) << c.setting;
        }
    }
}

TEST(LineSpecTest, MalformedSettingsSayWhatIsWrong)
{
    struct Case {
        const char* setting;
        const char* problemMentions;
    } cases[] = {
        {"tcp:bbs.example", "HOST:PORT"},
        {"tcp::23", "HOST:PORT"},
        {"tcp:bbs:0", "\"0\" is not a TCP port"},
        {"tcp:bbs:70000", "\"70000\" is not a TCP port"},
        {"tcp:bbs:23x", "\"23x\" is not a TCP port"},
        {"listen:telnet", "\"telnet\" is not a TCP port"},
        {"fd:", "descriptor number"},
        {"fd:-1", "descriptor number"},
        {"unix:", "the path of a socket"},
        {"telnet+unix:", "the path of a socket"},
        {"unix:/tmp/a-path-longer-than-the-hundred-and-seven-bytes-a-socket-address-holds/abcdefghijklmnopqrstuvwxyz/node.sock",
         "longer than a socket's address holds"},
        {"telnet+stdio", "telnet+ goes only before"},
        {"telnet+/dev/ttyS0", "telnet+ goes only before"},
    };
    for (const Case& c : cases) {
        // A fresh string per case, so a message left by the case before cannot satisfy the search.
        std::string problem;
        EXPECT_FALSE(host::ParseLineSpec(c.setting, 0, problem)) << c.setting;
        EXPECT_NE(problem.find(c.problemMentions), std::string::npos) << c.setting << ": " << problem;
    }
}

TEST(LineSpecTest, LinesThatCannotBeOpenedSayWhy)
{
    struct Case {
        const char* setting;
        const char* problemMentions;
    } cases[] = {
        {"/nonexistent/tty", "cannot open /nonexistent/tty"},
        {"/dev/null", "/dev/null is not a serial device or terminal"},
        {"fd:987", "descriptor 987 is not open"},
        {"tcp:127.0.0.1:1", "cannot connect to 127.0.0.1 port 1"},
        {"unix:/nonexistent/node.sock", "cannot connect to /nonexistent/node.sock"},
        {"listen:203.0.113.9:2323", "cannot listen on 203.0.113.9 port 2323"},
    };
    for (const Case& c : cases) {
        std::string problem;
        // These settings are well formed, so parsing has to succeed and the failure has to come
        // from OpenLine. The cases lean on the machine: descriptor 987 must not be open in the
        // test process, nothing may listen on local port 1, and the listen address, from a range
        // reserved for documentation, must not belong to a local interface.
        auto spec = host::ParseLineSpec(c.setting, 0, problem);
        ASSERT_TRUE(spec) << c.setting;
        EXPECT_EQ(host::OpenLine(*spec, problem), nullptr) << c.setting;
        EXPECT_NE(problem.find(c.problemMentions), std::string::npos) << c.setting << ": " << problem;
    }
}

} // namespace
