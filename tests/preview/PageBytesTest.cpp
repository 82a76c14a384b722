// A page drawn from the bytes since its clear is the picture the whole
// stream draws, however the stream arrives; a page that runs too far down
// is cut to its first rows and says so.
#include <gtest/gtest.h>

#include <string>

#include "preview/PagePicture.h"
#include "preview/PageBytes.h"

namespace {

using preview::DrawPage;
using preview::PageBytes;

// A page that cannot be drawn fails the test here with the drawer's reason and comes back as an
// empty string, so the loops below go on to their other cases.
std::string pictureOf(const std::string& bytes)
{
    std::string problem;
    auto png = DrawPage(bytes, problem);
    EXPECT_TRUE(png) << problem;
    return png.value_or("");
}

// The breaks between pieces fall anywhere, also inside an escape sequence, and the last piece may
// be shorter. The piece must be at least 1, or the loop would not move on.
PageBytes fed(const std::string& stream, std::size_t piece)
{
    PageBytes page;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        page.add(std::string_view(stream).substr(at, piece));
    return page;
}

int pictureRows(const std::string& png)
{
    // A PNG holds its height in bytes 20 to 23, highest byte first: 00 00 01 90 is 400 pixels, 25
    // rows of 16. With a string too short for that, at() throws instead of reading past the end.
    int height = 0;
    for (int i = 20; i < 24; ++i)
        height = (height << 8) | static_cast<uint8_t>(png.at(static_cast<std::size_t>(i)));
    return height / preview::PictureCellHeight;
}

TEST(PageBytes, APageFromItsClearIsThePictureOfTheWholeStream)
{
    // It has a clear of its own and ends in bright cyan, so the next page starts with colours that
    // its own bytes after the clear do not set.
    const std::string previousPage = "\x1b[0;30m\r\n\x1b[!\r\n\x1b[2J\x1b[1;37;44mTITLE\x1b[0m\x1b[3;1H\x1b[0;32mFirst "
                                     "page\r\n\x1b[23;1H\x1b[1;36mMORE";
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"the door's pages", previousPage + "\x1b[2J\x1b[1;37;44mTITLE\x1b[0m\x1b[3;1H\x1b[0;32mSecond page"},
        {"a colour set before the clear and used after it", previousPage + "\x1b[1;33m\x1b[2JYellow"},
        {"colours reset before the clear", "\x1b[1;5;33mX\x1b[0m\x1b[34m\x1b[2JBlue"},
        {"colours built up over several sequences", "\x1b[1m\x1b[7mA\x1b[31m\x1b[2JB\x1b[42mC"},
        {"no clear at all", "one\r\ntwo\x1b[5;10H\x1b[35mthree"},
        {"a page taller than the screen", previousPage + "\x1b[2J" + std::string(40 * 3, '\n') + "end"},
    };
    for (const Case& c : cases) {
        std::string whole = pictureOf(c.stream);
        // Single bytes split every escape sequence, threes break them at shifting places, and the
        // last size hands over the stream in one go.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.stream.size()}) {
            PageBytes page = fed(c.stream, piece);
            EXPECT_FALSE(page.cut()) << c.what;
            EXPECT_EQ(pictureOf(page.page()), whole) << c.what << ", in pieces of " << piece;
        }
    }
}

TEST(PageBytes, APageIsCutToItsFirstRowsAndKeepsWhatIsDrawnAbove)
{
    struct Case {
        const char* what;
        std::string stream, shown;
    };
    // What is drawn below the limit must go without harming what comes after it. In the last case
    // A still fits in column 80 of the last allowed row, B wraps to the row below and is dropped,
    // and Top is drawn as usual.
    const Case cases[] = {
        {"a character far below, then the list", "\x1b[2J\x1b[65000;1HX\x1b[3;1HList", "\x1b[3;1HList"},
        {"a move far down", "\x1b[2J\x1b[60000BX\x1b[1;1HTop", "Top"},
        {"lines running down the page", "\x1b[2J" + std::string(preview::PageRowLimit, '\n') + "below\x1b[1;1HTop",
         "Top"},
        {"a row wrapping below", "\x1b[2J\x1b[" + std::to_string(preview::PageRowLimit) + ";80HAB\x1b[1;1HTop",
         "\x1b[" + std::to_string(preview::PageRowLimit) + ";80HA\x1b[1;1HTop"},
    };
    for (const Case& c : cases) {
        PageBytes page = fed(c.stream, 2);
        EXPECT_TRUE(page.cut()) << c.what;
        std::string picture = pictureOf(page.page());
        EXPECT_LE(pictureRows(picture), preview::PageRowLimit) << c.what;
        EXPECT_EQ(picture, pictureOf(c.shown)) << c.what;
    }

    // The next clear starts a whole page again.
    PageBytes page = fed("\x1b[2J\x1b[65000;1HX\x1b[2JAgain", 1);
    // The clear takes back the cut mark as well as the bytes.
    EXPECT_FALSE(page.cut());
    EXPECT_EQ(pictureOf(page.page()), pictureOf("Again"));
}

TEST(PageBytes, APageKeepsAtMostItsByteLimit)
{
    PageBytes page;
    page.add("\x1b[2J");
    const std::string colours(1000, 'x');
    // Each round starts at the top left and fills 13 rows of 80 columns, so the page never runs
    // far down and the byte limit alone can cut it.
    for (std::size_t added = 0; added <= preview::PageByteLimit; added += colours.size())
        page.add("\x1b[1;1H" + colours);
    EXPECT_TRUE(page.cut());
    EXPECT_LE(page.page().size(), preview::PageByteLimit);
}

TEST(PagePicture, EveryErrorOfThePictureLibraryHasAText)
{
    for (int code = 0; code <= 8; ++code) {
        std::string text = preview::PictureLibraryProblem(code);
        EXPECT_EQ(text.rfind("libansilove cannot draw the page", 0), 0u) << code << ": " << text;
    }
}

} // namespace
