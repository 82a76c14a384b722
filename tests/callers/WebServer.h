#pragma once
// A static web server on the loopback interface for a test, serving one
// folder: python3's http.server on a free port, started by the test and
// stopped when the object goes.
#include <sys/types.h>

#include <string>

namespace callers_test {

class LoopbackWebServer {
public:
    explicit LoopbackWebServer(const std::string& folder);
    ~LoopbackWebServer();
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    // False when the server did not start (why() says why).
    bool running() const { return port_ > 0; }
    const std::string& why() const { return why_; }
    // http://127.0.0.1:PORT/ + path
    std::string url(const std::string& path = "") const;
    // What the server said on standard error (its requests, its errors).
    std::string log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string why_;
    std::string log_;
    int said_ = -1;
};

} // namespace callers_test
