#pragma once
// The caller of a preview: a plain ANSI terminal on a line inside the
// program. It hands every byte the door sends it on as it arrives, never
// answers the RIP query, and answers every page prompt with a key.
//
// A prompt is the door waiting for that key: it tests for a key, does the
// very same thing again (redraws its prompt, or nothing) and tests again,
// without reading a file in between. A file display also tests for a key
// between its bytes, but reads the file each time, and drawing the list
// tests for none. The caller tells of the page it has at that moment, then
// sends Enter.
//
// The caller hangs up (drops carrier, and the door ends as it does when a
// caller is gone) when the door has sent it, or read from files, more than
// its limit, or when whoever watches the pages asks it to.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace preview {

class PreviewCaller {
public:
    // received gets the bytes in order; page is told of each page, and
    // returns false to hang up.
    PreviewCaller(std::function<void(std::string_view)> received, std::function<bool()> page,
                  uint64_t byteLimit);
    ~PreviewCaller();
    PreviewCaller(const PreviewCaller&) = delete;
    PreviewCaller& operator=(const PreviewCaller&) = delete;

    // Plugs the caller into COM port portIndex (0 is COM1) of the machine
    // just reset, and starts watching the door at its key tests.
    void dialIn(int portIndex);

    std::size_t pages() const { return pages_; }
    // Whether the caller hung up because the door sent or read too much.
    bool overLimit() const { return overLimit_; }

private:
    struct Line;
    struct Stream;

    void watch();
    void turnPage();
    void hangUp();

    std::shared_ptr<Stream> stream_;
    std::function<bool()> page_;
    uint64_t byteLimit_;
    Line* line_ = nullptr;   // owned by the COM port; gone when the stream says so
    bool watching_ = false;
    uint64_t keyTestsSeen_ = 0;
    uint64_t fileBytesAtStart_ = 0, fileBytesAtLastTest_ = 0;
    std::optional<std::string> lastRound_;   // output between the last two tests, when no file was read
    std::size_t pages_ = 0;
    bool hungUp_ = false, overLimit_ = false;
};

} // namespace preview
