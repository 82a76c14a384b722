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

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Reads at most room bytes of what has arrived. Returns how many.
    virtual std::size_t receive(uint8_t* into, std::size_t room) = 0;

    // Takes one byte into the output batch. False when the batch is full
    // (the byte was not taken). A line whose connection is gone takes and
    // drops every byte, so that nothing waits on it for ever.
    virtual bool send(uint8_t byte) = 0;

    // Hands the batch to the host as far as it takes it now when the batch
    // is due (large, old or full); with force, whenever it holds anything.
    virtual void flush(bool force) = 0;

    // Bytes taken by send but not yet handed to the host.
    virtual std::size_t pendingOutput() const = 0;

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
};

} // namespace host
