#pragma once
// The bytes that draw the caller's current page, kept as the stream goes
// by: those since the screen's last clear (ESC[2J), after the colour
// sequences still in force at that clear. libansilove starts a new canvas
// at a clear, so these bytes draw the very picture the whole stream would,
// and each page costs only its own bytes.
//
// A page is kept to PageRowLimit rows and PageByteLimit bytes: characters
// that would be drawn below that row are left out, and so is every byte
// past that size until the next clear; the page then says it was cut.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace preview {

constexpr int PageRowLimit = 200;
constexpr std::size_t PageByteLimit = 1 << 20;

class PageBytes {
public:
    // As the caller receives them, in pieces of any size.
    void add(std::string_view bytes);
    // What draws the page as it stands.
    std::string page() const;
    bool cut() const { return cut_; }

private:
    void addByte(char byte);
    void addToPage(char byte);
    bool drawAt();
    void endSequence(char final);
    void clearScreen();
    long parameter(std::size_t index, long fallback) const;

    enum class Parse { Text, Escape, Sequence } parse_ = Parse::Text;
    std::string sequence_;                   // ESC, "[" and the parameters so far
    std::vector<std::string> colours_;       // colour sequences since the last reset, in order
    std::vector<std::string> coloursAtClear_;
    std::string bytes_;                      // since the clear
    bool cut_ = false;
    // Where libansilove's cursor is, as far down as it can be: a page never
    // comes out taller than these rows say.
    long row_ = 0, column_ = 0, savedRow_ = 0, savedColumn_ = 0;
};

} // namespace preview
