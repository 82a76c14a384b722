#pragma once
// A line to a caller whose terminal speaks UTF-8 instead of code page 437.
//
// Out: every byte outside an escape sequence goes as the UTF-8 form of its
// code page 437 glyph; control bytes (0 to 31 and 127) and the bytes of
// escape sequences go as they are, so ASCII text and ANSI sequences are
// unchanged. In: the caller's UTF-8 characters arrive as their code page
// 437 bytes; a character the code page lacks, one whose byte would be a
// control byte, and a malformed sequence each arrive as "?". Everything
// else (modem lines, framing, waits, the news for the UART) is the wrapped
// line's.
#include <cstdint>
#include <memory>
#include <string>

#include "host/HostLine.h"

namespace host {

class Utf8Line : public HostLine {
public:
    explicit Utf8Line(std::unique_ptr<HostLine> inner);

    std::size_t receive(uint8_t* into, std::size_t room) override;
    bool send(uint8_t byte) override;
    void flush(bool force) override;
    void flushBeforeWait() override;
    std::size_t pendingOutput() const override;
    void waitWritable(int ms) override;
    void drain(int ms) override;
    ModemLines modemLines() override { return inner_->modemLines(); }
    int inputDescriptor() const override { return inner_->inputDescriptor(); }
    void setFraming(const LineFraming& framing) override { inner_->setFraming(framing); }
    void setModemControl(bool dataTerminalReady, bool requestToSend) override
    {
        inner_->setModemControl(dataTerminalReady, requestToSend);
    }
    bool awaitCaller(int ms) override { return inner_->awaitCaller(ms); }
    std::string awaitedCaller() const override { return inner_->awaitedCaller(); }
    bool isControllingTerminal() const override { return inner_->isControllingTerminal(); }
    void hangUp() override { inner_->hangUp(); }
    void inputReadable() override { inner_->inputReadable(); }
    void inputQuiet() override { inner_->inputQuiet(); }

private:
    enum class Sequence { None, Escape, EscapeIntermediate, ControlSequence };

    // The UTF-8 form of a character: at most 3 bytes for code page 437.
    struct Encoded {
        uint8_t bytes[3];
        uint8_t length;
    };

    // True when the wrapped line took every byte still owed to it.
    bool handOverPending();
    // What one byte of the door's output becomes on the wire.
    Encoded encode(uint8_t byte);
    // Feeds one byte from the wire; appends what the door receives.
    void decode(uint8_t byte, uint8_t* into, std::size_t& count);
    void endCharacter(char32_t codePoint, uint8_t* into, std::size_t& count);

    std::unique_ptr<HostLine> inner_;
    Sequence sequence_ = Sequence::None;
    Encoded pending_{};        // encoded output the wrapped line has not taken yet...
    uint8_t pendingTaken_ = 0; // ...from this byte on
    std::string heldInput_;    // decoded input that found no room in the last read
    char32_t codePoint_ = 0;
    int continuationBytes_ = 0;   // still expected in the character being read
    int sequenceLength_ = 0;      // bytes of that character
};

} // namespace host
