#include "host/Utf8Line.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "host/Cp437.h"
#include "host/SignalWait.h"

namespace host {
namespace {

constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Delete = 0x7F;
constexpr uint8_t Unknown = '?';

bool isControl(uint8_t byte) { return byte < 0x20 || byte == Delete; }

// The smallest code point each length may carry: anything below was written
// longer than it needs to be, which UTF-8 forbids.
char32_t smallestOfLength(int length)
{
    switch (length) {
    case 2:
        return 0x80;
    case 3:
        return 0x800;
    default:
        return 0x10000;
    }
}

// The UTF-8 forms of the glyphs of bytes 80h..FFh, made once.
struct GlyphTable {
    std::array<std::array<uint8_t, 3>, 128> bytes{};
    std::array<uint8_t, 128> lengths{};
    GlyphTable()
    {
        for (int i = 0; i < 128; ++i) {
            std::string form = Utf8Encode(Cp437ToUnicode(static_cast<uint8_t>(0x80 + i)));
            lengths[i] = static_cast<uint8_t>(std::min<std::size_t>(form.size(), 3));
            std::copy_n(form.begin(), lengths[i], bytes[i].begin());
        }
    }
};

const GlyphTable& glyphs()
{
    static const GlyphTable table;
    return table;
}

} // namespace

Utf8Line::Utf8Line(std::unique_ptr<HostLine> inner) : HostLine(*inner), inner_(std::move(inner)) {}

Utf8Line::Encoded Utf8Line::encode(uint8_t byte)
{
    if (byte == Escape) {
        sequence_ = Sequence::Escape;
        return Encoded{{byte}, 1};
    }
    if (isControl(byte))
        return Encoded{{byte}, 1};
    switch (sequence_) {
    case Sequence::Escape:
        if (byte == '[') {
            sequence_ = Sequence::ControlSequence;
            return Encoded{{byte}, 1};
        }
        [[fallthrough]];
    case Sequence::EscapeIntermediate:
        if (byte >= 0x20 && byte <= 0x2F) {
            sequence_ = Sequence::EscapeIntermediate;
            return Encoded{{byte}, 1};
        }
        sequence_ = Sequence::None;
        if (byte < 0x80)
            return Encoded{{byte}, 1};
        break;
    case Sequence::ControlSequence:
        if (byte < 0x80) {
            // Parameters and intermediates (20h..3Fh) go on; a final byte ends it.
            if (byte >= 0x40)
                sequence_ = Sequence::None;
            return Encoded{{byte}, 1};
        }
        // No sequence holds such a byte: the sequence was cut off, and the
        // byte is text again.
        sequence_ = Sequence::None;
        break;
    case Sequence::None:
        break;
    }
    if (byte < 0x80)
        return Encoded{{byte}, 1};
    const GlyphTable& table = glyphs();
    const auto& form = table.bytes[byte - 0x80];
    return Encoded{{form[0], form[1], form[2]}, table.lengths[byte - 0x80]};
}

bool Utf8Line::handOverPending()
{
    while (pendingTaken_ < pending_.length && inner_->put(pending_.bytes[pendingTaken_]))
        ++pendingTaken_;
    return pendingTaken_ == pending_.length;
}

bool Utf8Line::send(uint8_t byte)
{
    if (pendingTaken_ != pending_.length && !handOverPending())
        return false;
    pending_ = encode(byte);
    // Handed over here, as handOverPending would: the common case is one
    // byte or three that the wrapped line takes at once.
    uint8_t taken = 0;
    while (taken < pending_.length && inner_->put(pending_.bytes[taken]))
        ++taken;
    pendingTaken_ = taken;
    if (taken != pending_.length)
        announceNews();   // the rest goes at the next flush
    return true;
}

void Utf8Line::flush(bool force)
{
    handOverPending();
    inner_->flush(force);
    handOverPending();
}

void Utf8Line::flushBeforeWait()
{
    handOverPending();
    inner_->flush(true);
    handOverPending();
    inner_->flushBeforeWait();
}

std::size_t Utf8Line::pendingOutput() const { return pending_.length - pendingTaken_ + inner_->pendingOutput(); }

void Utf8Line::waitWritable(int ms)
{
    if (!handOverPending())
        inner_->waitWritable(ms);
    handOverPending();
}

// One bound for the whole drain: the time spent handing the last
// character over counts against the wrapped line's own wait.
void Utf8Line::drain(int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto left = [&] {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(remaining.count(), 0));
    };
    while (!handOverPending() && left() > 0 && !SignalPending())
        inner_->waitWritable(left());
    inner_->drain(left());
}

void Utf8Line::endCharacter(char32_t codePoint, uint8_t* into, std::size_t& count)
{
    int byte = UnicodeToCp437(codePoint);
    into[count++] = byte == 0 || isControl(static_cast<uint8_t>(byte)) ? Unknown : static_cast<uint8_t>(byte);
}

void Utf8Line::decode(uint8_t byte, uint8_t* into, std::size_t& count)
{
    if (continuationBytes_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
            if (--continuationBytes_ == 0) {
                bool wellFormed = codePoint_ >= smallestOfLength(sequenceLength_) && codePoint_ <= 0x10FFFF &&
                                  !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
                if (wellFormed)
                    endCharacter(codePoint_, into, count);
                else
                    into[count++] = Unknown;
            }
            return;
        }
        // A character cut short: it counts as one unknown, and this byte
        // starts afresh.
        continuationBytes_ = 0;
        into[count++] = Unknown;
    }
    if (byte < 0x80) {
        into[count++] = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        codePoint_ = byte & 0x1F;
        continuationBytes_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        codePoint_ = byte & 0x0F;
        continuationBytes_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        codePoint_ = byte & 0x07;
        continuationBytes_ = 3;
    } else {
        into[count++] = Unknown;
    }
    sequenceLength_ = continuationBytes_ + 1;
}

std::size_t Utf8Line::receive(uint8_t* into, std::size_t room)
{
    std::size_t count = 0;
    while (count < room && !heldInput_.empty()) {
        into[count++] = static_cast<uint8_t>(heldInput_.front());
        heldInput_.erase(0, 1);
    }
    std::array<uint8_t, 256> wire;
    std::size_t wanted = std::min(room - count, wire.size());
    if (wanted == 0)
        return count;
    std::size_t got = inner_->receive(wire.data(), wanted);
    // One byte more than read at most: a character left unfinished by the
    // last read and cut short now counts as a byte of its own.
    std::array<uint8_t, 257> decoded;
    std::size_t made = 0;
    for (std::size_t i = 0; i < got; ++i)
        decode(wire[i], decoded.data(), made);
    std::size_t fits = std::min(made, room - count);
    std::copy_n(decoded.begin(), fits, into + count);
    heldInput_.assign(decoded.begin() + static_cast<std::ptrdiff_t>(fits),
                      decoded.begin() + static_cast<std::ptrdiff_t>(made));
    if (!heldInput_.empty())
        announceNews();   // read again at the next point
    return count + fits;
}

} // namespace host
