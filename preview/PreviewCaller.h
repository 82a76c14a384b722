#pragma once
// The caller of a preview: a plain ANSI terminal on a line inside the
// program. It keeps every byte the door sends it, never answers the RIP
// query, and answers every page prompt with a key.
//
// A prompt is the door waiting for that key: it tests for a key, does the
// very same thing again (redraws its prompt, or nothing) and tests again,
// without reading a file in between. A file display also tests for a key
// between its bytes, but reads the file each time, and drawing the list
// tests for none. The caller notes the screen it has at that moment as a
// page, then sends Enter.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace preview {

class PreviewCaller {
public:
    PreviewCaller();
    ~PreviewCaller();
    PreviewCaller(const PreviewCaller&) = delete;
    PreviewCaller& operator=(const PreviewCaller&) = delete;

    // Plugs the caller into COM port portIndex (0 is COM1) of the machine
    // just reset, and starts watching the door at its key tests.
    void dialIn(int portIndex);

    // Everything the caller received.
    const std::string& received() const;
    // For each page, how much of received() the caller had when it turned
    // the page.
    const std::vector<std::size_t>& pages() const { return pages_; }

private:
    struct Line;
    struct Stream;

    void watch();
    void turnPage();

    std::shared_ptr<Stream> stream_;
    Line* line_ = nullptr;   // owned by the COM port; gone when the stream says so
    bool watching_ = false;
    uint64_t keyTestsSeen_ = 0;
    std::size_t streamAtLastTest_ = 0;
    uint64_t fileBytesAtLastTest_ = 0;
    std::optional<std::string> lastRound_;   // output between the last two tests, when no file was read
    std::vector<std::size_t> pages_;
};

} // namespace preview
