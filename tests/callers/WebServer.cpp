/*
 * Runs python3's http.server as a child process and learns its port from the line it prints at the
 * start. The constructor waits for that line, and port_ above 0 is what running() and url() rest
 * on. Standard output stays on a pipe for the life of the object, while standard error goes to a
 * file that log() reads.
 */
#include "tests/callers/WebServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <vector>

#include "tests/support/ChildSpawn.h"

namespace callers_test {
namespace {

constexpr int StartMilliseconds = 20000;

} // namespace

LoopbackWebServer::LoopbackWebServer(const std::string& folder)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        why_ = "no pipe";
        return;
    }
    // Port 0: the system picks a free one, which the server then prints.
    log_ = "/tmp/kestriva-web-server-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log";
    // Without -u python would keep the port line in its own buffer, as standard output is a pipe
    // here, and the wait below would run out.
    pid_ = testing_support::ChildSpawn({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                        folder})
               .open(0, "/dev/null", O_RDONLY)
               .duplicate(out[1], 1)
               .open(2, log_, O_WRONLY | O_CREAT | O_TRUNC, 0600)
               .start();
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        // said_ is not set yet, so the destructor would not close the reading end; that is done
        // here.
        why_ = "cannot start python3";
        return;
    }
    std::string said;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartMilliseconds);
    std::smatch found;
    static const std::regex portSaid("port ([0-9]+)");
    // The whole line, which it may write in pieces.
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        // Short waits let the loop look at the deadline again about every 100 ms.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // End of file before a whole line means the server has ended. port_ then stays 0 unless
        // the text already names one.
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    // Kept open: a server that writes to a closed pipe dies of it.
    said_ = out[0];
    if (std::regex_search(said, found, portSaid))
        port_ = std::stoi(found[1]);
    else
        why_ = "http.server said no port: " + said;
}

std::string LoopbackWebServer::log() const
{
    std::string text;
    int status = 0;
    // Adds a line if the server has ended by itself. The number is the raw wait status, so exit
    // code 1 shows as 256.
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
        text = "ended with status " + std::to_string(status) + "\n";
    int fd = ::open(log_.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    if (fd >= 0)
        ::close(fd);
    return text;
}

LoopbackWebServer::~LoopbackWebServer()
{
    if (!log_.empty())
        ::unlink(log_.c_str());
    if (said_ >= 0)
        ::close(said_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The slash is added here, so path is given without one: "a.html", not "/a.html".
std::string LoopbackWebServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

} // namespace callers_test
