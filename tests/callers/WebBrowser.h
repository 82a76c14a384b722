#pragma once
// A real browser for a test: Debian's chromium, headless, driven over the
// DevTools protocol on a pipe (--remote-debugging-pipe), so it needs no
// display and no port. The page's own policy forbids scripts; what the
// test evaluates comes through the protocol, not through the page.
#include <sys/types.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace callers_test {

class WebBrowser {
public:
    // Starts chromium with a page of width x height CSS pixels, as a phone
    // shows it; running() is false (why() says why) when none could start.
    WebBrowser(int width, int height);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    bool running() const { return !session_.empty(); }
    const std::string& why() const { return why_; }

    // Goes to the URL and waits until its document is complete; false
    // when it is not in time. reload() loads the page again, its address
    // with a query of its own so that it is told from the load before.
    bool load(const std::string& url);
    bool reload();
    // The value of a JavaScript expression in the page, as JSON.
    std::optional<nlohmann::json> evaluate(const std::string& expression);
    // A PNG screenshot of what the page shows.
    std::string screenshot();

private:
    std::optional<nlohmann::json> call(const std::string& method, const nlohmann::json& params,
                                       bool inSession = true);
    std::optional<nlohmann::json> nextMessage(int timeoutMs);
    bool send(const nlohmann::json& message);

    pid_t pid_ = -1;
    int toBrowser_ = -1, fromBrowser_ = -1;
    std::string profile_;
    std::string session_;
    std::string why_;
    std::string buffer_;
    int nextId_ = 1;
    int loads_ = 0;
};

} // namespace callers_test
