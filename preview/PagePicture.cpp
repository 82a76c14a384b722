#include "preview/PagePicture.h"

#include <ansilove.h>

#include <cstdint>
#include <vector>

namespace preview {
namespace {

// libansilove's canvas is as tall as the rows the bytes wrote; the rows of
// the screen that stayed blank are added with one blank cell at the start
// of the last row, as a terminal shows it after a reset of the colours.
constexpr std::string_view BlankLastRow = "\x1b[0m\x1b[25;1H ";

std::optional<std::string> render(std::string_view bytes, std::string& problem)
{
    if (bytes.empty())
        bytes = " ";
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    ansilove_ctx context{};
    ansilove_options options{};
    if (ansilove_init(&context, &options) != 0) {
        problem = PictureLibraryProblem(context.error);
        return std::nullopt;
    }
    options.columns = PictureColumns;
    options.font = ANSILOVE_FONT_CP437;
    options.bits = PictureCellWidth;
    options.icecolors = false;
    context.buffer = buffer.data();
    context.length = buffer.size();
    context.maplen = 0;
    std::optional<std::string> png;
    if (ansilove_ansi(&context, &options) == 0 && context.png.buffer && context.png.length > 0)
        png.emplace(reinterpret_cast<const char*>(context.png.buffer), static_cast<std::size_t>(context.png.length));
    else
        problem = PictureLibraryProblem(context.error);
    // The buffer is ours; libansilove frees only its picture.
    context.buffer = nullptr;
    context.length = 0;
    ansilove_clean(&context);
    return png;
}

// The height in pixels, from the PNG's header chunk.
int pictureHeight(const std::string& png)
{
    if (png.size() < 24)
        return 0;
    int height = 0;
    for (int i = 20; i < 24; ++i)
        height = (height << 8) | static_cast<uint8_t>(png[static_cast<std::size_t>(i)]);
    return height;
}

} // namespace

std::string PictureLibraryProblem(int errorCode)
{
    // ansilove_error() has no text for some of its own codes (a null
    // pointer), so the texts are ours.
    switch (errorCode) {
    case ANSILOVE_INVALID_PARAM:
        return "libansilove cannot draw the page: an invalid parameter";
    case ANSILOVE_FORMAT_ERROR:
        return "libansilove cannot draw the page: the bytes are no ANSI it reads";
    case ANSILOVE_MEMORY_ERROR:
        return "libansilove cannot draw the page: out of memory";
    case ANSILOVE_RANGE_ERROR:
        return "libansilove cannot draw the page: a value out of range";
    case ANSILOVE_FILE_READ_ERROR:
    case ANSILOVE_FILE_WRITE_ERROR:
        return "libansilove cannot draw the page: a file error";
    case ANSILOVE_GD_ERROR:
        return "libansilove cannot draw the page: the picture is too large for its image library";
    default:
        return "libansilove cannot draw the page (its error " + std::to_string(errorCode) + ")";
    }
}

std::optional<std::string> DrawPage(std::string_view stream, std::string& problem)
{
    auto png = render(stream, problem);
    if (png && pictureHeight(*png) < PictureRows * PictureCellHeight)
        png = render(std::string(stream) + std::string(BlankLastRow), problem);
    return png;
}

} // namespace preview
