#pragma once
// Turns the bytes a terminal sends into PC keys.
//
// The escape sequences are taken apart by libtermkey, which knows the common
// xterm and vt220 forms and, through terminfo, the terminal's own; this
// module maps its keys to what a PC keyboard gives: code page 437
// characters, control characters, and 0 with a scan code for the extended
// keys. The decoder holds no descriptor: bytes are pushed in, so it runs the
// same on a terminal and in a test.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/HostKey.h"

struct TermKey;

namespace host {

using KeyDelivery = std::function<void(HostKey)>;

class KeyDecoder {
public:
    // terminalName picks the terminfo entry (the TERM of the terminal); an
    // empty or unknown name still decodes the common sequences.
    explicit KeyDecoder(const std::string& terminalName);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // Takes bytes that arrived at nowMs (any monotonic millisecond clock)
    // and delivers every key they complete. A sequence that may still go on
    // (Esc alone, the start of an escape sequence or of a UTF-8 character)
    // is held back.
    void feed(std::string_view bytes, uint64_t nowMs, const KeyDelivery& deliver);

    // Delivers what was held back once the terminal has been silent for
    // waitMs(): a lone Esc then arrives as the Esc key.
    void flushStale(uint64_t nowMs, const KeyDelivery& deliver);

    bool holdsPartialSequence() const { return partial_ || discarding_ || bracketHeld_; }
    int waitMs() const;

private:
    void filterAndPush(std::string_view bytes, const KeyDelivery& deliver);
    void pushWatchedByte(char byte, const KeyDelivery& deliver);
    void releaseHeldBracket(const KeyDelivery& deliver);
    bool startsLinuxFunctionKey() const;
    void push(std::string_view bytes, const KeyDelivery& deliver);
    bool forceKey(const KeyDelivery& deliver);
    void takeKeys(const KeyDelivery& deliver);
    void forgetTakenBytes();
    std::optional<std::string_view> openControlSequence() const;
    bool spoilsOpenSequence(char byte) const;

    std::string terminalName_;
    TermKey* termkey_;
    bool partial_ = false;
    // A control sequence with an intermediate byte, or with a private mark
    // (< = > ?) after its introducer, is no key, and libtermkey reads past
    // its key tables on many of them: it is ended where that byte came, and
    // its remaining bytes are discarded. A character-code sequence (u, 27 ~)
    // without its code is ended the same way at its final byte.
    bool discarding_ = false;
    bool bracketHeld_ = false;   // a [ after Esc [ waiting for its next byte
    std::string held_;           // the bytes libtermkey holds, not yet a key
    uint64_t lastByteMs_ = 0;
};

} // namespace host
