#include "preview/PreviewCaller.h"

#include "host/MemoryLine.h"
#include "dos/Console.h"
#include "machine/WorkCounters.h"
#include "machine/SerialBoard.h"
#include "machine/DefinedPoints.h"

namespace preview {

constexpr const char* PageKey = "\r";
// Ctrl-K stops a file display, which does not watch the carrier itself.
constexpr const char* StopKey = "\x0b";
// A prompt redraws a few bytes a round; a longer round is no prompt, and is
// not kept for the comparison.
constexpr std::size_t LongestPromptRound = 4096;

struct PreviewCaller::Stream {
    std::function<void(std::string_view)> received;
    uint64_t total = 0;
    std::string round;   // since the last key test
    bool roundWhole = true;
    bool lineOpen = false;
};

// The line hands what it delivers to the caller's stream, which outlives
// it: the machine closes the line at the end of the program, after the last
// bytes went out.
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
        if (delivered.empty())
            return;
        stream_->total += delivered.size();
        if (stream_->round.size() + delivered.size() <= LongestPromptRound)
            stream_->round += delivered;
        else
            stream_->roundWhole = false;
        stream_->received(delivered);
        delivered.clear();
    }

private:
    std::shared_ptr<Stream> stream_;
};

PreviewCaller::PreviewCaller(std::function<void(std::string_view)> received, std::function<bool()> page,
                             uint64_t byteLimit)
    : stream_(std::make_shared<Stream>()), page_(std::move(page)), byteLimit_(byteLimit)
{
    stream_->received = std::move(received);
}

PreviewCaller::~PreviewCaller()
{
    if (watching_)
        dos::console::SetKeyTestWatch({});
}

void PreviewCaller::dialIn(int portIndex)
{
    auto line = std::make_unique<Line>(stream_);
    line_ = line.get();
    pc::PlugSerialLine(portIndex, std::move(line));
    keyTestsSeen_ = dos::console::KeyTestCount();
    fileBytesAtStart_ = fileBytesAtLastTest_ = pc::FileBytesRead();
    dos::console::SetKeyTestWatch([this] { watch(); });
    watching_ = true;
}

void PreviewCaller::watch()
{
    if (!stream_->lineOpen || hungUp_)
        return;
    uint64_t keyTests = dos::console::KeyTestCount();
    if (keyTests == keyTestsSeen_)
        return;
    keyTestsSeen_ = keyTests;

    line_->flush(true);
    if (stream_->total > byteLimit_ || pc::FileBytesRead() - fileBytesAtStart_ > byteLimit_) {
        overLimit_ = true;
        hangUp();
        return;
    }
    bool readFile = pc::FileBytesRead() != fileBytesAtLastTest_;
    bool waiting = !readFile && stream_->roundWhole && lastRound_ && *lastRound_ == stream_->round &&
                   line_->unreadInput() == 0;
    if (readFile || !stream_->roundWhole)
        lastRound_.reset();
    else
        lastRound_ = stream_->round;
    stream_->round.clear();
    stream_->roundWhole = true;
    fileBytesAtLastTest_ = pc::FileBytesRead();
    if (waiting)
        turnPage();
}

void PreviewCaller::turnPage()
{
    ++pages_;
    if (!page_()) {
        hangUp();
        return;
    }
    line_->type(PageKey);
    // The next page needs rounds of its own.
    lastRound_.reset();
}

void PreviewCaller::hangUp()
{
    hungUp_ = true;
    line_->type(StopKey);
    line_->setCarrier(false);
}

} // namespace preview
