// The local ANSI writer over the console window the door uses (or, by the
// first byte, the whole screen or a small window), with the text cut into
// pieces so that sequences are split across calls. The cursor never leaves
// the window and nothing outside the window is drawn.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "local/LocalScreenWriter.h"
#include "dos/Console.h"
#include "machine/Memory.h"

using namespace fuzz_support;

namespace {

constexpr uint64_t ClockLimitMs = 10'000;
constexpr std::size_t ScreenBytes = pc::ScreenColumns * 25 * 2;

dos::console::WindowRect chooseWindow(uint8_t choice)
{
    switch (choice % 4) {
    case 0: return {1, 1, 80, 24};   // the door's window: the status line below it
    case 1: return {1, 1, 80, 25};
    case 2: return {20, 5, 60, 15};
    default: return {80, 25, 80, 25};
    }
}

bool insideWindow(int column, int row, const dos::console::WindowRect& w)
{
    return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const dos::console::WindowRect window = chooseWindow(data[0]);
    const std::size_t pieceLength = data[1] % 32 + 1;
    std::string_view text = AsText(data + 2, size - 2);

    BootMachine(ClockLimitMs);
    LocalWriterRestart();
    dos::console::Window(window.left, window.top, window.right, window.bottom);
    std::vector<uint8_t> before(pc::VideoMemory(), pc::VideoMemory() + ScreenBytes);

    Outcome outcome = RunProgram([&] {
        for (std::size_t at = 0; at < text.size(); at += pieceLength)
            LocalWriteString(text.substr(at, pieceLength));
    });
    Check(outcome.ending == Ending::Returned, "writing text ends and waits for nothing");
    Check(insideWindow(dos::console::CursorScreenColumn(), dos::console::CursorScreenRow(), window),
          "the cursor stays in the window");
    const uint8_t* after = pc::VideoMemory();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= pc::ScreenColumns; ++column) {
            if (insideWindow(column, row, window))
                continue;
            std::size_t cell = static_cast<std::size_t>(((row - 1) * pc::ScreenColumns + column - 1) * 2);
            Check(std::memcmp(after + cell, before.data() + cell, 2) == 0, "nothing is drawn outside the window");
        }
    return 0;
}
