/*
 * Starts a headless chromium, attaches to one page in it and lets a test load addresses, evaluate
 * JavaScript and take pictures there. Requests that need an answer go through call(), which
 * numbers the message, hands it to send() and reads with nextMessage() until the answer with that
 * number comes. The constructor builds this up in order: profile folder, pipes, process, then
 * session_, which names the page in later requests and also makes running() true. The destructor
 * ends the process before it removes the profile.
 */
#include "tests/callers/WebBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/support/ChildSpawn.h"

namespace callers_test {
namespace {

// Bounds the wait for a single message in call(), and the polling for a complete document in
// load().
constexpr int AnswerMilliseconds = 30000;
constexpr int CloseMilliseconds = 5000;
constexpr int PollMicroseconds = 10000;
// The pipe's ends as chromium expects them: it reads commands from 3 and
// writes answers to 4, each message ended by a 0 byte.
constexpr int BrowserReads = 3, BrowserWrites = 4;
// Out of the way of 3 and 4 while the child's descriptors are laid out.
constexpr int HighDescriptor = 10;

// Duplicates fd to the lowest free number from HighDescriptor up and closes the old one. The copy
// is close-on-exec, so the parent's own pipe ends do not stay open in chromium.
int movedHigh(int fd)
{
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, HighDescriptor);
    ::close(fd);
    return high;
}

// Collects 6 bits per character and takes a byte whenever 8 are there. For "TWFu", T and W are 19
// and 22, so bits is 1238 with count 12; shifted right by 4 that is 77, 'M', and 4 bits wait for
// the next character. The whole gives "Man".
std::string base64Decoded(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        // Padding and line breaks add no bits. "TWE=" has 18 bits: two bytes come out and the last
        // 2 bits are dropped.
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Bits already used stay in the upper part of the number, so the mask is needed to cut
            // out one byte.
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

} // namespace

WebBrowser::WebBrowser(int width, int height)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char profile[] = "/tmp/kestriva-browser-XXXXXX";
    if (!::mkdtemp(profile)) {
        why_ = "no profile folder";
        return;
    }
    // Set as soon as the folder exists, so that the destructor removes it after any of the early
    // returns below.
    profile_ = profile;
    int commands[2], answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) {
        why_ = "no pipes";
        return;
    }
    // The parent closes its copies of the child's two ends after the start. If it kept the writing
    // one, read() in nextMessage() would see no end of file when chromium dies.
    int browserIn = movedHigh(commands[0]), browserOut = movedHigh(answers[1]);
    toBrowser_ = movedHigh(commands[1]);
    fromBrowser_ = movedHigh(answers[0]);

    std::vector<std::string> arguments = {"chromium", "--headless", "--disable-gpu", "--remote-debugging-pipe",
                                          "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                                          "--user-data-dir=" + profile_,
                                          "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    if (::geteuid() == 0)
        arguments.push_back("--no-sandbox");   // chromium's sandbox refuses root
    arguments.push_back("about:blank");
    // Its own process group, so that its helper processes go with it.
    pid_ = testing_support::ChildSpawn(std::move(arguments))
               .open(0, "/dev/null", O_RDONLY)
               .open(1, "/dev/null", O_WRONLY)
               .open(2, profile_ + "/stderr", O_WRONLY | O_CREAT, 0600)
               .duplicate(browserIn, BrowserReads)
               .duplicate(browserOut, BrowserWrites)
               .ownProcessGroup()
               .start();
    ::close(browserIn);
    ::close(browserOut);
    if (pid_ < 0) {
        why_ = "chromium cannot be started (is it installed?)";
        return;
    }
    // These first calls pass false because there is no session yet: they speak to the browser as a
    // whole, not to a page.
    auto targets = call("Target.getTargets", nlohmann::json::object(), false);
    if (!targets) {
        why_ = "chromium gave no answer: " + why_;
        return;
    }
    // With several pages the last one listed is taken; with none, one is created.
    std::string target;
    for (const auto& info : (*targets)["targetInfos"])
        if (info["type"] == "page")
            target = info["targetId"];
    if (target.empty()) {
        auto made = call("Target.createTarget", {{"url", "about:blank"}}, false);
        if (made)
            target = (*made)["targetId"];
    }
    // With flatten, a request for the page carries its sessionId beside the id and the method,
    // which is the form call() writes.
    auto attached = target.empty() ? std::nullopt
                                   : call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false);
    if (!attached) {
        why_ = "chromium has no page to use";
        return;
    }
    // Must come before the calls below, which are sent in this session.
    session_ = (*attached)["sessionId"];
    // Every load asks the server again, the picture too.
    if (!call("Page.enable", nlohmann::json::object()) || !call("Network.enable", nlohmann::json::object()) ||
        !call("Network.setCacheDisabled", {{"cacheDisabled", true}}) ||
        !call("Emulation.setDeviceMetricsOverride",
              {{"width", width}, {"height", height}, {"deviceScaleFactor", 2}, {"mobile", true}})) {
        // running() looks at session_ alone, so a page that was attached but could not be set up
        // must not leave it filled.
        session_.clear();
        why_ = "chromium's page does not answer";
    }
}

WebBrowser::~WebBrowser()
{
    // The guard matters for the group kill below: with pid_ still -1, -pid_ would be process 1.
    if (pid_ > 0) {
        send({{"id", nextId_++}, {"method", "Browser.close"}});
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CloseMilliseconds);
        // Gives chromium time to leave by itself after Browser.close. The kill that follows goes
        // to the whole group, so helpers that outlive the main process end too.
        while (::waitpid(pid_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            ::usleep(10000);
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, WNOHANG);
    }
    if (toBrowser_ >= 0)
        ::close(toBrowser_);
    if (fromBrowser_ >= 0)
        ::close(fromBrowser_);
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
}

// Writes the JSON text and its closing 0 byte. dump() escapes control characters, so no 0 byte can
// occur inside the text and end the message early.
bool WebBrowser::send(const nlohmann::json& message)
{
    std::string bytes = message.dump();
    bytes.push_back('\0');
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(toBrowser_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A pipe may take only part of a long message; the loop goes on with what is left.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Returns the next message, or nothing on a timeout, an error or the end of the pipe. Text that is
// not JSON comes back as a discarded value, which call() checks for. Bytes read beyond the first 0
// stay in buffer_: after "A", 0, "B" the result is made from "A", and "B" waits for its own end.
std::optional<nlohmann::json> WebBrowser::nextMessage(int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the pipe is polled, because one read can bring several
        // messages and poll() knows nothing of those already read.
        std::size_t end = buffer_.find('\0');
        if (end != std::string::npos) {
            std::string message = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return nlohmann::json::parse(message, nullptr, false);
        }
        // Worked out anew on each turn, so that partial reads and interrupted polls do not
        // lengthen the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{fromBrowser_, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char chunk[1 << 16];
        ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Sends one request and waits for its answer, skipping other messages. The time limit starts again
// with each message read, so a stream of events can make the wait longer than AnswerMilliseconds.
std::optional<nlohmann::json> WebBrowser::call(const std::string& method, const nlohmann::json& params, bool inSession)
{
    int id = nextId_++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
    if (inSession)
        message["sessionId"] = session_;
    if (toBrowser_ < 0 || !send(message)) {
        why_ = "cannot write to chromium";
        return std::nullopt;
    }
    for (;;) {
        auto answer = nextMessage(AnswerMilliseconds);
        if (!answer || answer->is_discarded()) {
            why_ = "no answer to " + method;
            return std::nullopt;
        }
        // Events and the answers of others are of no interest.
        if (!answer->contains("id") || (*answer)["id"] != id)
            continue;
        if (answer->contains("error")) {
            why_ = method + ": " + (*answer)["error"].dump();
            return std::nullopt;
        }
        return (*answer)["result"];
    }
}

bool WebBrowser::load(const std::string& url)
{
    auto navigated = call("Page.navigate", {{"url", url}});
    if (!navigated)
        return false;
    // An address that cannot be reached is not a protocol error: the answer is a normal one with
    // errorText in it.
    if (navigated->contains("errorText")) {
        why_ = url + ": " + (*navigated)["errorText"].get<std::string>();
        return false;
    }
    // Loaded when the document at that address is complete: a load event
    // could still be the one of the page before.
    std::string loaded = "document.readyState === 'complete' && location.href === " + nlohmann::json(url).dump();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // No value here is no reason to give up, since the document may be changing at that
        // moment; the loop just asks again.
        auto done = evaluate(loaded);
        if (done && *done == true)
            return true;
        ::usleep(PollMicroseconds);
    }
    auto where = evaluate("document.readyState + ' ' + location.href");
    why_ = "the page " + url + " did not load (" + (where ? where->dump() : "no answer") + ")";
    return false;
}

bool WebBrowser::reload()
{
    // Leaves out the old query, so that reloads do not pile them up: "/a.html?load=1" is followed
    // by "/a.html?load=2".
    auto here = evaluate("location.origin + location.pathname");
    if (!here || !here->is_string())
        return false;
    return load(here->get<std::string>() + "?load=" + std::to_string(++loads_));
}

// An expression that throws gives nothing, like a failed call. One without a value, such as
// undefined, gives JSON null.
std::optional<nlohmann::json> WebBrowser::evaluate(const std::string& expression)
{
    auto result = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (!result || result->contains("exceptionDetails"))
        return std::nullopt;
    return (*result)["result"]["value"];
}

// The device scale factor of 2 set in the constructor doubles the picture: a page 400 CSS pixels
// wide gives 800 pixels. The result is empty when the call fails.
std::string WebBrowser::screenshot()
{
    auto result = call("Page.captureScreenshot", {{"format", "png"}});
    if (!result)
        return {};
    return base64Decoded((*result)["data"]);
}

} // namespace callers_test
