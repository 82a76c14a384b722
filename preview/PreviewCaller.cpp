/*
 * Plays a caller on an in-memory serial line who collects what the program sends and presses a key
 * when it seems to wait. dialIn() plugs the line in and sets a watch on the program's key tests.
 * At a new key test watch() compares the output since the last one with the round before, and
 * turnPage() answers when nothing new is going on.
 */
#include "preview/PreviewCaller.h"

#include <string_view>

#include "host/MemoryLine.h"
#include "dos/Console.h"
#include "machine/WorkCounters.h"
#include "machine/SerialPorts.h"
#include "machine/DefinedPoints.h"

namespace preview {

constexpr const char* PageKey = "\r";

struct PreviewCaller::Stream {
    std::string bytes;
    bool lineOpen = false;
};

// The line keeps what it hands to the caller in the caller's stream, which
// outlives it: the machine closes the line at the end of the program, after
// the last bytes went out.
struct PreviewCaller::Line : host::MemoryLine {
    explicit Line(std::shared_ptr<Stream> stream) : stream_(std::move(stream))
    {
        stream_->lineOpen = true;
        batchLimit = 4096;
    }
    ~Line() override { stream_->lineOpen = false; }
    void flush(bool force) override
    {
        MemoryLine::flush(force);
        stream_->bytes += delivered;
        delivered.clear();
    }

private:
    std::shared_ptr<Stream> stream_;
};

PreviewCaller::PreviewCaller() : stream_(std::make_shared<Stream>()) {}

PreviewCaller::~PreviewCaller()
{
    // The watch captured this, so it must not outlive the object.
    if (watching_)
        pc::console::SetKeyTestWatch({});
}

void PreviewCaller::dialIn(int portIndex)
{
    auto line = std::make_unique<Line>(stream_);
    line_ = line.get();
    pc::PlugSerialLine(portIndex, std::move(line));
    keyTestsSeen_ = pc::console::KeyTestCount();
    fileBytesAtLastTest_ = pc::FileBytesRead();
    pc::console::SetKeyTestWatch([this] { watch(); });
    watching_ = true;
}

const std::string& PreviewCaller::received() const { return stream_->bytes; }

void PreviewCaller::watch()
{
    // line_ does not own the line and dangles once the port has closed it; the flag lives in the
    // shared stream and can still be read.
    if (!stream_->lineOpen)
        return;
    uint64_t keyTests = pc::console::KeyTestCount();
    if (keyTests == keyTestsSeen_)
        return;
    keyTestsSeen_ = keyTests;

    line_->flush(true);
    std::string_view round = std::string_view(stream_->bytes).substr(streamAtLastTest_);
    bool readFile = pc::FileBytesRead() != fileBytesAtLastTest_;
    // Two equal rounds in a row, with no file read and no key left unread, mean waiting. Rounds of
    // "abc", "" and "" turn the page at the third.
    bool waiting = !readFile && lastRound_ && *lastRound_ == round && line_->unreadInput() == 0;
    lastRound_ = readFile ? std::nullopt : std::optional<std::string>(round);
    streamAtLastTest_ = stream_->bytes.size();
    fileBytesAtLastTest_ = pc::FileBytesRead();
    if (waiting)
        turnPage();
}

void PreviewCaller::turnPage()
{
    // The stream's length now marks where this page ends.
    pages_.push_back(stream_->bytes.size());
    line_->type(PageKey);
    // The next page needs rounds of its own.
    lastRound_.reset();
}

} // namespace preview
