/*
 * Models the palette chip as one device object whose 64 entries are loaded with the standard text
 * palette and then changed through port writes. Reads and writes each keep their own entry index
 * and colour component, so reading entries back does not disturb a write in progress. The query
 * functions look into the same entries directly and move neither position, so the screen can be
 * drawn while a program is halfway through an entry. ResetDac refills the entries and rewinds both
 * positions.
 */
#include "machine/VgaDac.h"

#include <array>

#include "machine/IoBus.h"

namespace pc {
namespace {

constexpr uint16_t ReadIndexPort = 0x3C7;
constexpr uint16_t WriteIndexPort = 0x3C8;
constexpr uint16_t DataPort = 0x3C9;

// The attribute controller's palette registers in colour text mode: which
// DAC entry each of the 16 attribute colours shows.
constexpr std::array<int, 16> AttributeToDac = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The first 64 DAC entries after a mode set: entry bits 0-2 are blue, green
// and red at two thirds, bits 3-5 the same at one third.
DacColor standardEntry(int index)
{
    // Each component is 0, 21, 42 or 63. Entry 14h has bits 2 and 4 set: red gets 42, green 21 and
    // blue 0, which is brown.
    auto level = [index](int primaryBit, int secondaryBit) {
        return static_cast<uint8_t>(((index >> primaryBit) & 1) * 42 + ((index >> secondaryBit) & 1) * 21);
    };
    return DacColor{level(2, 5), level(1, 4), level(0, 3)};
}

class Dac final : public IoDevice {
public:
    std::array<DacColor, 64> entries{};
    int readIndex = 0, readComponent = 0;
    int writeIndex = 0, writeComponent = 0;

    bool claims(uint16_t port) const override { return port >= ReadIndexPort && port <= DataPort; }

    uint8_t read(uint16_t port) override
    {
        if (port != DataPort)
            return 0;
        const DacColor& entry = entries[static_cast<std::size_t>(readIndex)];
        uint8_t value = readComponent == 0 ? entry.red : readComponent == 1 ? entry.green : entry.blue;
        advance(readIndex, readComponent);
        return value;
    }

    void write(uint16_t port, uint8_t value) override
    {
        // Setting an index restarts at red, so an entry left half read or half written cannot
        // shift the components that follow.
        if (port == ReadIndexPort) {
            readIndex = value & 63;
            readComponent = 0;
        } else if (port == WriteIndexPort) {
            writeIndex = value & 63;
            writeComponent = 0;
        } else if (port == DataPort) {
            DacColor& entry = entries[static_cast<std::size_t>(writeIndex)];
            uint8_t v = value & 63;
            (writeComponent == 0 ? entry.red : writeComponent == 1 ? entry.green : entry.blue) = v;
            advance(writeIndex, writeComponent);
        }
    }

private:
    // The third access, blue, moves on to the next entry and wraps from 63 to 0, so a whole
    // palette can be streamed after setting the index once.
    static void advance(int& index, int& component)
    {
        if (++component == 3) {
            component = 0;
            index = (index + 1) & 63;
        }
    }
};

Dac dac;

} // namespace

void ResetDac()
{
    for (int i = 0; i < 64; ++i)
        dac.entries[static_cast<std::size_t>(i)] = standardEntry(i);
    dac.readIndex = dac.readComponent = dac.writeIndex = dac.writeComponent = 0;
}

DacColor DacEntry(int index) { return dac.entries[static_cast<std::size_t>(index & 63)]; }

int DacIndexOfAttributeColor(int color) { return AttributeToDac[static_cast<std::size_t>(color & 15)]; }

DacColor AttributeColor(int color) { return DacEntry(DacIndexOfAttributeColor(color)); }

void AttachDac() { AttachIoDevice(&dac); }

} // namespace pc
