#pragma once
// A serial line as the host offers it: a tty or pty, a socket, or standard
// input and output. The virtual UART sits on one of these.
//
// Nothing here blocks unless its name says so. Input is read only as far as
// the caller has room for it; output is collected in a batch and handed to
// the host when the batch grows, when it is old, or when asked to.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

struct ModemLines {
    bool carrier = false;       // DCD
    bool clearToSend = false;   // CTS
    bool dataSetReady = false;  // DSR
    bool ringing = false;       // RI
    bool operator==(const ModemLines&) const = default;
};

// Speed and framing of an asynchronous line.
struct LineFraming {
    uint32_t bitsPerSecond = 9600;
    uint8_t dataBits = 8;       // 5..8
    char parity = 'N';          // N, O, E, M, S
    uint8_t stopBits = 1;       // 1 or 2
    bool operator==(const LineFraming&) const = default;
};

class HostLine {
public:
    HostLine() = default;
    virtual ~HostLine() = default;

    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;

    // News for the UART: input may be waiting, the batch is due, the modem
    // lines may have moved. A line that announces its news is served at the
    // defined points only when it has some (and now and then); one that
    // cannot tell always has news, and is served at every point. A line
    // that wraps another shares the wrapped line's news.
    bool hasNews() const { return news_->pending; }
    // The UART serves the line now: the news is taken.
    void takeNews() { news_->pending = !announcesNews_; }
    // Called whenever the line announces news (the UART's machine marks
    // that a defined point must look), whoever announced it.
    void setNewsListener(void (*listener)()) { news_->listener = listener; }

    // An idle wait found the input descriptor readable: the next receive
    // reads it, whenever it last found nothing.
    virtual void inputReadable() {}
    // An idle wait has just found the input descriptor with nothing to
    // read: the receives right after it need not ask.
    virtual void inputQuiet() {}

    // Reads at most room bytes of what has arrived. Returns how many.
    virtual std::size_t receive(uint8_t* into, std::size_t room) = 0;

    // Takes one byte into the output batch. False when the batch is full
    // (the byte was not taken). A line whose connection is gone takes and
    // drops every byte, so that nothing waits on it for ever.
    virtual bool send(uint8_t byte) = 0;

    // What send does, with no call while the line has opened room in its
    // batch that nothing needs to look at (no flush due, no limit near).
    bool put(uint8_t byte)
    {
        if (roomNext_ != roomEnd_) {
            *roomNext_++ = byte;
            return true;
        }
        return send(byte);
    }

    // Hands the batch to the host as far as it takes it now when the batch
    // is due (large, old or full); with force, whenever it holds anything.
    virtual void flush(bool force) = 0;

    // The program is about to wait: every byte taken goes to the host now,
    // as far as it takes it, and on to the wire (nothing is held back for
    // more to come, as a socket gathering full segments would).
    virtual void flushBeforeWait() { flush(true); }

    // Bytes taken by send but not yet handed to the host.
    virtual std::size_t pendingOutput() const = 0;
    // No output pending, with no call while put has filled some of the
    // room: what it put there is still pending.
    bool outputEmpty() const { return roomNext_ == roomStart_ && pendingOutput() == 0; }

    // Blocks at most ms for the host to take more output, and hands it what
    // it takes.
    virtual void waitWritable(int ms) = 0;

    // Blocks until the batch is out, the connection is gone, a signal
    // arrives, or ms milliseconds have passed in all.
    virtual void drain(int ms) = 0;

    virtual ModemLines modemLines() = 0;

    // The descriptor that becomes readable when input arrives (or a caller
    // knocks); -1 when there is nothing worth waking for.
    virtual int inputDescriptor() const = 0;

    // Serial devices take speed and framing; other lines ignore them.
    virtual void setFraming(const LineFraming&) {}

    // DTR and RTS as the UART drives them.
    virtual void setModemControl(bool dataTerminalReady, bool requestToSend)
    {
        (void)dataTerminalReady;
        (void)requestToSend;
    }

    // A line that waits for its caller: blocks at most ms for one to
    // connect. True once a caller is (or was) connected; true at once for
    // lines that do not wait.
    virtual bool awaitCaller(int ms)
    {
        (void)ms;
        return true;
    }

    // What a line that waits for its caller waits on, for the sysop to see
    // ("127.0.0.1:2323"); empty for other lines.
    virtual std::string awaitedCaller() const { return {}; }

    // The caller's line is the program's controlling terminal: its hang-up
    // comes as SIGHUP.
    virtual bool isControllingTerminal() const { return false; }

    // The caller is gone though the line has not shown it yet (that
    // SIGHUP): carrier drops, output is dropped from now on.
    virtual void hangUp() {}

protected:
    // For lines that tell their UART when they have news.
    explicit HostLine(bool announcesNews) : announcesNews_(announcesNews) {}
    // For a line that wraps inner: what inner announces is news of this
    // line, which announces as inner does (and may add news of its own).
    explicit HostLine(HostLine& inner) : announcesNews_(inner.announcesNews_), ownNews_(*inner.news_)
    {
        inner.news_ = news_;
    }
    void announceNews()
    {
        news_->pending = true;
        if (news_->listener)
            news_->listener();
    }

    // Room in the batch that put fills straight: [next, end). What put
    // stores there stays pending output at least until the room is closed:
    // a line writes its batch out only after closing the room.
    void openRoom(uint8_t* next, uint8_t* end)
    {
        roomStart_ = roomNext_ = next;
        roomEnd_ = end;
    }
    // Closes the room; returns how much of it put did not fill.
    std::size_t closeRoom()
    {
        std::size_t unused = static_cast<std::size_t>(roomEnd_ - roomNext_);
        roomStart_ = roomNext_ = roomEnd_ = nullptr;
        return unused;
    }
    std::size_t roomLeft() const { return static_cast<std::size_t>(roomEnd_ - roomNext_); }

private:
    uint8_t* roomStart_ = nullptr;
    uint8_t* roomNext_ = nullptr;
    uint8_t* roomEnd_ = nullptr;
    struct News {
        bool pending = true;
        void (*listener)() = nullptr;
    };
    bool announcesNews_ = false;
    News ownNews_;
    News* news_ = &ownNews_;
};

} // namespace host
