// Turns the setup's screen art sources (setup/art/*.art) into the C++
// definitions of the built-in screen images.
//
//   ScreenArt OUTPUT.cpp Name=source.art [Name=source.art ...]
//
// A source has three sections. [legend] maps one-character colour keys to
// text attributes ("w 0F  white on black"; "default 07" names the
// attribute of padding cells). [text] holds exactly 25 rows of at most 80
// cells, written as UTF-8 with the Unicode form of each code page 437
// glyph. [attributes] holds at most 25 rows of colour keys, one per cell.
// Cells and rows that a row or section leaves out are blanks in the default
// attribute. Lines before [legend] and legend lines starting with '#' are
// comments. The image is 80 columns by 50 rows; rows 26 to 50 are blank.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/Cp437.h"

namespace {

constexpr int Columns = 80;
constexpr int VisibleRows = 25;
constexpr int ImageRows = 50;
// 80 * 50 * 2 = 8000 bytes, since a cell takes one character byte and one attribute byte. The
// image arrays add 6 header bytes to this.
constexpr int CellBytes = Columns * ImageRows * 2;

// Carries a complete message up to main, which prints it and exits with 1.
struct ArtError {
    std::string message;
};

// Being [[noreturn]], it lets callers use a value straight after its check, as compileArt does
// with *attribute and *defaultAttribute.
[[noreturn]] void fail(const std::string& where, int line, const std::string& message)
{
    throw ArtError{where + ":" + std::to_string(line) + ": " + message};
}

// Decodes one UTF-8 line into code points.
std::vector<char32_t> decodeUtf8(const std::string& text, const std::string& where, int line)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes: 0xE2 >> 4 is 0xE, so
        // two follow. A stray continuation byte such as 0x80 matches no pattern and yields -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // The last byte needed sits at i + extra, so that index must lie inside the text before
        // the loop below reads it.
        bool truncated = extra > 0 && i + static_cast<std::size_t>(extra) >= text.size();
        if (extra < 0 || truncated)
            fail(where, line, "bad UTF-8");
        // The shifted mask keeps only the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or
        // three extra bytes. E2 96 88 starts as 0x2, becomes 0x96 and ends as 0x2588.
        char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                fail(where, line, "bad UTF-8");
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

// Printable ASCII maps to itself without a lookup; everything else, 0x7F included, goes through
// the host table.
uint8_t glyphByte(char32_t point, const std::string& where, int line)
{
    if (point >= 0x20 && point < 0x7F)
        return static_cast<uint8_t>(point);
    int byte = host::UnicodeToCp437(point);
    // Zero is refused along with negative results, so no cell ever holds character byte 0.
    if (byte <= 0)
    {
        // The decoder yields at most 0x1FFFFF, so the longest name is 8 characters plus the
        // terminator.
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
        fail(where, line, std::string("character ") + name + " has no code page 437 glyph");
    }
    return static_cast<uint8_t>(byte);
}

// Accepts exactly two digits in either case, without a prefix. An empty string gives nullopt,
// which is how a legend line lacking its second word is caught.
std::optional<uint8_t> parseHexByte(const std::string& text)
{
    if (text.size() != 2)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint8_t>(value);
}

// Works in two passes: the first reads all sections into rows and a legend, the second lays out
// the cells. Glyphs and colour keys are resolved only in the second, so their errors need the line
// numbers saved beside each row.
std::array<uint8_t, CellBytes + 6> compileArt(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ArtError{path + ": cannot be read"};

    // The enumerators must stay in file order, because the header check below compares their
    // numeric values.
    enum class Section { Preamble, Legend, Text, Attributes } section = Section::Preamble;
    std::map<char32_t, uint8_t> legend;
    std::optional<uint8_t> defaultAttribute;
    std::vector<std::vector<char32_t>> textRows, attributeRows;
    std::vector<int> textLines, attributeLines;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Binary mode keeps the carriage return of CRLF files, which would otherwise count as a
        // cell and stop headers from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[legend]" || line == "[text]" || line == "[attributes]") {
            Section next = line == "[legend]" ? Section::Legend : line == "[text]" ? Section::Text : Section::Attributes;
            // Only a step of exactly one passes, so skipped, repeated and reversed sections all
            // fail: [text] straight from the preamble is 2 against an expected 1.
            if (static_cast<int>(next) != static_cast<int>(section) + 1)
                fail(path, lineNumber, "sections must come in the order [legend], [text], [attributes]");
            section = next;
            continue;
        }
        switch (section) {
        case Section::Preamble:
            break;
        case Section::Legend: {
            if (line.empty() || line[0] == '#')
                break;
            std::istringstream words(line);
            std::string key, hex;
            // Words after the second are ignored and serve as a description. Because extraction
            // skips whitespace, a space can never become a colour key.
            words >> key >> hex;
            std::optional<uint8_t> attribute = parseHexByte(hex);
            if (!attribute)
                fail(path, lineNumber, "expected a key and a two-digit hexadecimal attribute");
            if (key == "default") {
                defaultAttribute = attribute;
                break;
            }
            std::vector<char32_t> keyPoints = decodeUtf8(key, path, lineNumber);
            if (keyPoints.size() != 1)
                fail(path, lineNumber, "a colour key is one character");
            // A key defined twice keeps its last attribute.
            legend[keyPoints[0]] = *attribute;
            break;
        }
        case Section::Text:
            // An empty line is a row of no cells and counts towards the 25, so a spare blank line
            // before [attributes] makes a 26th row. Width is measured in code points, not bytes.
            textRows.push_back(decodeUtf8(line, path, lineNumber));
            textLines.push_back(lineNumber);
            if (textRows.back().size() > Columns)
                fail(path, lineNumber, "more than 80 cells in a row");
            break;
        case Section::Attributes:
            attributeRows.push_back(decodeUtf8(line, path, lineNumber));
            attributeLines.push_back(lineNumber);
            if (attributeRows.back().size() > Columns)
                fail(path, lineNumber, "more than 80 cells in a row");
            break;
        }
    }
    // The order check means that reaching the last section proves the other two were seen.
    if (section != Section::Attributes)
        fail(path, lineNumber, "the [legend], [text] and [attributes] sections are all needed");
    if (!defaultAttribute)
        fail(path, lineNumber, "the legend names no default attribute");
    if (textRows.size() != VisibleRows)
        fail(path, lineNumber, "[text] must hold exactly 25 rows, not " + std::to_string(textRows.size()));
    // Index 25 is the first surplus row, so the message points at it rather than at the end of the
    // file.
    if (attributeRows.size() > VisibleRows)
        fail(path, attributeLines[VisibleRows], "[attributes] holds more than 25 rows");

    std::array<uint8_t, CellBytes + 6> image{};
    // Stores the low byte first: 8000 is 0x1F40 and becomes 40 1F.
    auto putWord = [&image](std::size_t at, uint16_t value) {
        image[at] = static_cast<uint8_t>(value & 0xFF);
        image[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    putWord(0, Columns);
    putWord(2, ImageRows);
    putWord(4, CellBytes);
    for (int row = 0; row < ImageRows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            uint8_t character = ' ';
            uint8_t attribute = *defaultAttribute;
            if (row < VisibleRows) {
                const auto& text = textRows[static_cast<std::size_t>(row)];
                if (static_cast<std::size_t>(column) < text.size())
                    character = glyphByte(text[static_cast<std::size_t>(column)], path,
                                          textLines[static_cast<std::size_t>(row)]);
                // Attributes are looked up independently of the text, so a key beyond the end of a
                // text row still colours the blank there.
                if (static_cast<std::size_t>(row) < attributeRows.size()) {
                    const auto& keys = attributeRows[static_cast<std::size_t>(row)];
                    if (static_cast<std::size_t>(column) < keys.size()) {
                        auto found = legend.find(keys[static_cast<std::size_t>(column)]);
                        if (found == legend.end())
                            fail(path, attributeLines[static_cast<std::size_t>(row)],
                                 "colour key in column " + std::to_string(column + 1) + " is not in the legend");
                        attribute = found->second;
                    }
                }
            }
            // Cells follow the 6-byte header row by row: row 1, column 2 lands at 6 + 82 * 2 =
            // 170.
            std::size_t at = 6 + static_cast<std::size_t>((row * Columns + column) * 2);
            image[at] = character;
            image[at + 1] = attribute;
        }
    }
    return image;
}

void writeImage(std::ostream& out, const std::string& name, const std::array<uint8_t, CellBytes + 6>& image)
{
    out << "const ScreenImage " << name << " = {";
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        // Each entry is 6 characters plus the terminator.
        char byte[8];
        std::snprintf(byte, sizeof byte, " 0x%02X,", image[i]);
        out << byte;
    }
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp Name=source.art ...\n", argv[0]);
        return 2;
    }
    try {
        // The whole output is built in memory first, so an error in any source leaves an existing
        // output file untouched.
        std::ostringstream out;
        out << "// Generated by tools/ScreenArt from the art sources in setup/art/;\n"
               "// edit those, not this file.\n"
               "#include \"setup/ScreenImages.h\"\n\n"
               "namespace kestriva {\n\n";
        for (int i = 2; i < argc; ++i) {
            std::string argument = argv[i];
            // Splits at the first '=', so a path may contain more of them: A=b=c.art names A and
            // reads b=c.art.
            std::size_t equals = argument.find('=');
            if (equals == std::string::npos || equals == 0)
                throw ArtError{"expected Name=source.art, got " + argument};
            writeImage(out, argument.substr(0, equals), compileArt(argument.substr(equals + 1)));
        }
        out << "} // namespace kestriva\n";
        std::string outputPath = argv[1];
        std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
        file << out.str();
        // Flushing pushes buffered bytes out before the test; a failed open is caught here too, as
        // the stream is then already in a failed state.
        if (!file.flush())
            throw ArtError{outputPath + ": cannot be written"};
    } catch (const ArtError& error) {
        std::fprintf(stderr, "ScreenArt: %s\n", error.message.c_str());
        return 1;
    }
    return 0;
}
