#include "host/KeyDecoder.h"

#include <termkey.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "host/Cp437.h"

namespace host {
namespace {

constexpr HostKey Character(uint8_t character) { return HostKey{character, 0}; }
constexpr HostKey Extended(uint8_t scanCode) { return HostKey{0, scanCode}; }

constexpr char Esc = 27;
constexpr char SingleByteIntroducer = static_cast<char>(0x9B);
// A final byte no key is made of: libtermkey reports the sequence it ends
// as an unknown one.
constexpr char SequenceEnd = '@';

bool IsIntermediateByte(char byte)
{
    auto value = static_cast<uint8_t>(byte);
    return value >= 0x20 && value <= 0x2F;
}

// The private-parameter marks, taken as such right after the introducer.
bool IsInitialByte(char byte) { return byte >= '<' && byte <= '?'; }

// What ends a control sequence for libtermkey (Del included).
bool IsFinalByte(char byte)
{
    auto value = static_cast<uint8_t>(byte);
    return value >= 0x40 && value <= 0x7F;
}

// The two final bytes whose sequences carry a character code: u (the code
// first) and ~ after 27 (the code third).
bool IsCodePointFinal(char byte) { return byte == 'u' || byte == '~'; }

// The bytes the filter looks at before libtermkey takes them.
bool IsWatchedByte(char byte)
{
    return IsIntermediateByte(byte) || IsInitialByte(byte) || IsCodePointFinal(byte) || byte == '[';
}

// libtermkey reads a parameter that is missing or empty from uninitialised
// memory or as -1, and a number too long for its arithmetic wraps; where
// such a parameter is taken as a character code, it indexes a table with
// it. Parameters as libtermkey reads them: digits separated by ';', other
// bytes ignored.
bool CarriesAWholeCodePoint(std::string_view parameters, char final)
{
    constexpr std::size_t MostDigits = 7;
    std::vector<std::string> numbers(1);
    for (char byte : parameters) {
        if (byte == ';')
            numbers.emplace_back();
        else if (byte >= '0' && byte <= '9')
            numbers.back().push_back(byte);
    }
    for (const std::string& number : numbers)
        if (number.size() > MostDigits)
            return false;
    auto present = [&](std::size_t index) { return index < numbers.size() && !numbers[index].empty(); };
    if (!present(0))
        return false;
    if (final == 'u')
        return true;
    return std::stol(numbers[0]) != 27 || present(2);
}

bool Has(const TermKeyKey& key, int modifier) { return (key.modifiers & modifier) != 0; }

// Scan codes of F1..F12 alone, with Shift, with Ctrl and with Alt.
constexpr uint8_t FunctionScan[4][12] = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
    {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140},
};
enum FunctionRow { Plain = 0, Shifted = 1, Control = 2, Alternate = 3 };

std::optional<HostKey> MapFunctionKey(const TermKeyKey& key)
{
    // terminfo numbers the modified function keys of the xterm family on
    // from F13: twelve with Shift, twelve with Ctrl, then Ctrl-Shift and Alt.
    int number = key.code.number;
    int row = Plain;
    if (number >= 13 && number <= 24)
        row = Shifted, number -= 12;
    else if (number >= 25 && number <= 36)
        row = Control, number -= 24;
    else if (number >= 49 && number <= 60)
        row = Alternate, number -= 48;
    if (number < 1 || number > 12)
        return std::nullopt;
    if (row == Plain) {
        if (Has(key, TERMKEY_KEYMOD_ALT))
            row = Alternate;
        else if (Has(key, TERMKEY_KEYMOD_CTRL))
            row = Control;
        else if (Has(key, TERMKEY_KEYMOD_SHIFT))
            row = Shifted;
    }
    return Extended(FunctionScan[row][number - 1]);
}

struct MovementScans {
    uint8_t plain, control, alternate;
};

std::optional<MovementScans> MovementKey(TermKeySym sym)
{
    switch (sym) {
    case TERMKEY_SYM_UP: return MovementScans{72, 141, 152};
    case TERMKEY_SYM_DOWN: return MovementScans{80, 145, 160};
    case TERMKEY_SYM_LEFT: return MovementScans{75, 115, 155};
    case TERMKEY_SYM_RIGHT: return MovementScans{77, 116, 157};
    // Find and Select sit where Home and End are on a vt220 keypad, and
    // that is what ESC [1~ and ESC [4~ mean on most terminals.
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND: return MovementScans{71, 119, 151};
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return MovementScans{79, 117, 159};
    case TERMKEY_SYM_PAGEUP: return MovementScans{73, 132, 153};
    case TERMKEY_SYM_PAGEDOWN: return MovementScans{81, 118, 161};
    case TERMKEY_SYM_INSERT: return MovementScans{82, 146, 162};
    case TERMKEY_SYM_DELETE: return MovementScans{83, 147, 163};
    case TERMKEY_SYM_BEGIN: return MovementScans{76, 143, 76};
    default: return std::nullopt;
    }
}

void MapSymbolKey(const TermKeyKey& key, const KeyDelivery& deliver)
{
    const bool alt = Has(key, TERMKEY_KEYMOD_ALT);
    const bool ctrl = Has(key, TERMKEY_KEYMOD_CTRL);
    const bool shift = Has(key, TERMKEY_KEYMOD_SHIFT);
    if (auto movement = MovementKey(key.code.sym)) {
        deliver(Extended(alt ? movement->alternate : ctrl ? movement->control : movement->plain));
        return;
    }
    switch (key.code.sym) {
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
        deliver(alt ? Extended(28) : Character(ctrl ? 10 : 13));
        return;
    case TERMKEY_SYM_ESCAPE:
        // Esc Esc comes as Alt-Esc: it is two presses of Esc.
        if (alt)
            deliver(Character(27));
        deliver(Character(27));
        return;
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
        deliver(alt ? Extended(14) : Character(ctrl ? 127 : 8));
        return;
    case TERMKEY_SYM_TAB:
        deliver(alt ? Extended(165) : ctrl ? Extended(148) : shift ? Extended(15) : Character(9));
        return;
    case TERMKEY_SYM_SPACE:
        deliver(ctrl ? Extended(3) : Character(' '));
        return;
    default:
        return;   // keys a PC keyboard does not have
    }
}

// Alt with a letter or digit gives the key's scan code alone.
std::optional<uint8_t> AltScan(long codePoint)
{
    static constexpr char TopRow[] = "qwertyuiop";
    static constexpr char HomeRow[] = "asdfghjkl";
    static constexpr char BottomRow[] = "zxcvbnm";
    if (codePoint >= 'A' && codePoint <= 'Z')
        codePoint += 'a' - 'A';
    for (int i = 0; TopRow[i]; ++i)
        if (codePoint == TopRow[i])
            return static_cast<uint8_t>(16 + i);
    for (int i = 0; HomeRow[i]; ++i)
        if (codePoint == HomeRow[i])
            return static_cast<uint8_t>(30 + i);
    for (int i = 0; BottomRow[i]; ++i)
        if (codePoint == BottomRow[i])
            return static_cast<uint8_t>(44 + i);
    if (codePoint >= '1' && codePoint <= '9')
        return static_cast<uint8_t>(120 + (codePoint - '1'));
    if (codePoint == '0')
        return uint8_t{129};
    if (codePoint == '-')
        return uint8_t{130};
    if (codePoint == '=')
        return uint8_t{131};
    return std::nullopt;
}

void MapCharacterKey(const TermKeyKey& key, const KeyDelivery& deliver)
{
    const long codePoint = key.code.codepoint;
    if (Has(key, TERMKEY_KEYMOD_ALT)) {
        if (Has(key, TERMKEY_KEYMOD_CTRL))
            return;
        if (auto scan = AltScan(codePoint))
            deliver(Extended(*scan));
        return;
    }
    if (Has(key, TERMKEY_KEYMOD_CTRL)) {
        if (codePoint == ' ' || codePoint == '@')
            deliver(Extended(3));   // Ctrl-@ is the NUL key
        else if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= '@' && codePoint <= '_'))
            deliver(Character(static_cast<uint8_t>(codePoint & 0x1F)));
        return;
    }
    if (codePoint > 0 && codePoint < 0x80) {
        deliver(Character(static_cast<uint8_t>(codePoint)));
        return;
    }
    if (int byte = UnicodeToCp437(static_cast<char32_t>(codePoint)))
        deliver(Character(static_cast<uint8_t>(byte)));
}

void MapKey(const TermKeyKey& key, const KeyDelivery& deliver)
{
    switch (key.type) {
    case TERMKEY_TYPE_UNICODE: MapCharacterKey(key, deliver); return;
    case TERMKEY_TYPE_KEYSYM: MapSymbolKey(key, deliver); return;
    case TERMKEY_TYPE_FUNCTION:
        if (auto mapped = MapFunctionKey(key))
            deliver(*mapped);
        return;
    default: return;   // mouse reports, terminal answers, unknown sequences
    }
}

// The decoder is fed bytes; it never touches a descriptor or termios.
TermKey* NewLibtermkey(const std::string& terminalName)
{
    const int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP;
    return termkey_new_abstract(terminalName.c_str(), flags);
}

} // namespace

KeyDecoder::KeyDecoder(const std::string& terminalName)
    : terminalName_(terminalName.empty() ? "xterm" : terminalName)
{
    termkey_ = NewLibtermkey(terminalName_);
    if (!termkey_) {
        terminalName_ = "xterm";
        termkey_ = NewLibtermkey(terminalName_);
    }
    if (!termkey_)
        throw std::runtime_error("cannot set up the key decoder");
}

KeyDecoder::~KeyDecoder() { termkey_destroy(termkey_); }

int KeyDecoder::waitMs() const { return termkey_get_waittime(termkey_); }

void KeyDecoder::feed(std::string_view bytes, uint64_t nowMs, const KeyDelivery& deliver)
{
    if (bytes.empty())
        return;
    lastByteMs_ = nowMs;
    if (bracketHeld_) {
        bracketHeld_ = false;
        filterAndPush("[" + std::string(bytes), deliver);
        return;
    }
    filterAndPush(bytes, deliver);
}

void KeyDecoder::flushStale(uint64_t nowMs, const KeyDelivery& deliver)
{
    if (nowMs - lastByteMs_ < static_cast<uint64_t>(waitMs()))
        return;
    releaseHeldBracket(deliver);
    // Each forced key takes at least one byte, so this ends.
    while (partial_ && forceKey(deliver)) {
    }
    partial_ = false;
    discarding_ = false;
}

// Bytes go to libtermkey in runs as they came, cut only around a watched
// byte: that one goes alone, judged by what libtermkey holds just then.
// The exception is a second [ right after Esc [: Esc [ [ is a whole
// sequence to libtermkey, but the start of F1..F5 on the Linux console, so
// that [ goes with the byte after it, and waits for it at the end of a read.
void KeyDecoder::filterAndPush(std::string_view bytes, const KeyDelivery& deliver)
{
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!IsWatchedByte(bytes[i]))
            continue;
        push(bytes.substr(runStart, i - runStart), deliver);
        runStart = i + 1;
        if (bytes[i] == '[' && !discarding_ && startsLinuxFunctionKey()) {
            if (i + 1 < bytes.size())
                runStart = i;   // the next run begins with it
            else
                bracketHeld_ = true;
            continue;
        }
        pushWatchedByte(bytes[i], deliver);
    }
    push(bytes.substr(runStart), deliver);
}

void KeyDecoder::releaseHeldBracket(const KeyDelivery& deliver)
{
    if (!bracketHeld_)
        return;
    bracketHeld_ = false;
    pushWatchedByte('[', deliver);
}

bool KeyDecoder::startsLinuxFunctionKey() const
{
    std::optional<std::string_view> parameters = openControlSequence();
    return parameters && parameters->empty();
}

void KeyDecoder::pushWatchedByte(char byte, const KeyDelivery& deliver)
{
    for (;;) {
        if (discarding_) {
            discarding_ = !IsFinalByte(byte);
            return;
        }
        // A sequence this byte would spoil ends here as an unknown one; what
        // is left of it up to its own final byte is discarded.
        const bool spoils = spoilsOpenSequence(byte);
        const char sent = spoils ? SequenceEnd : byte;
        if (termkey_push_bytes(termkey_, &sent, 1) == 1) {
            held_.push_back(sent);
            takeKeys(deliver);
            discarding_ = spoils && !IsFinalByte(byte);
            return;
        }
        // The buffer is full of an undecodable run: force a key out, look again.
        if (!forceKey(deliver))
            return;
    }
}

// Pushes bytes none of which is watched.
void KeyDecoder::push(std::string_view bytes, const KeyDelivery& deliver)
{
    while (!bytes.empty()) {
        if (discarding_) {
            discarding_ = !IsFinalByte(bytes.front());
            bytes.remove_prefix(1);
            continue;
        }
        std::size_t taken = termkey_push_bytes(termkey_, bytes.data(), bytes.size());
        if (taken == 0 || taken == static_cast<std::size_t>(-1)) {
            // The buffer is full of an undecodable run: force a key out.
            if (!forceKey(deliver))
                break;
            continue;
        }
        held_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        takeKeys(deliver);
    }
}

// libtermkey would read the bytes after a forced key anew, unfiltered: they
// go through the filter again, into a fresh libtermkey. They are fewer than
// its buffer holds, so no key is forced while they go in.
bool KeyDecoder::forceKey(const KeyDelivery& deliver)
{
    TermKeyKey key;
    if (termkey_getkey_force(termkey_, &key) != TERMKEY_RES_KEY)
        return false;
    MapKey(key, deliver);
    forgetTakenBytes();
    std::string rest = std::move(held_);
    held_.clear();
    TermKey* fresh = NewLibtermkey(terminalName_);
    if (!fresh)
        throw std::runtime_error("cannot set up the key decoder");
    termkey_destroy(termkey_);
    termkey_ = fresh;
    partial_ = false;
    filterAndPush(rest, deliver);
    releaseHeldBracket(deliver);
    return true;
}

void KeyDecoder::takeKeys(const KeyDelivery& deliver)
{
    TermKeyKey key;
    for (;;) {
        TermKeyResult result = termkey_getkey(termkey_, &key);
        if (result == TERMKEY_RES_KEY) {
            MapKey(key, deliver);
            continue;
        }
        partial_ = result == TERMKEY_RES_AGAIN;
        break;
    }
    forgetTakenBytes();
}

void KeyDecoder::forgetTakenBytes()
{
    std::size_t unread = termkey_get_buffer_size(termkey_) - termkey_get_buffer_remaining(termkey_);
    if (held_.size() > unread)
        held_.erase(0, held_.size() - unread);
}

// The bytes after the introducer of the control sequence libtermkey holds
// open: Esc [ or the single-byte 9Bh, perhaps after Esc for Alt, that no
// final byte has ended yet.
std::optional<std::string_view> KeyDecoder::openControlSequence() const
{
    std::string_view held = held_;
    while (held.size() >= 2 && held[0] == Esc && (held[1] == Esc || held[1] == SingleByteIntroducer))
        held.remove_prefix(1);
    if (held.size() >= 2 && held[0] == Esc && held[1] == '[')
        held.remove_prefix(2);
    else if (!held.empty() && held[0] == SingleByteIntroducer)
        held.remove_prefix(1);
    else
        return std::nullopt;
    for (char byte : held)
        if (IsFinalByte(byte))
            return std::nullopt;
    return held;
}

bool KeyDecoder::spoilsOpenSequence(char byte) const
{
    std::optional<std::string_view> parameters = openControlSequence();
    if (!parameters)
        return false;
    if (IsCodePointFinal(byte))
        return !CarriesAWholeCodePoint(*parameters, byte);
    return IsIntermediateByte(byte) || (IsInitialByte(byte) && parameters->empty());
}

} // namespace host
