/*
 * Converts the configuration record between its byte image and its fields. Decoding and encoding
 * walk the same two offset tables, so a field listed there is read and written at the same place
 * without further code. The one single-byte field has its own offset and is handled beside the
 * tables. Together the entries cover the image from byte 0 to 2356 with no gap or overlap, so an
 * image that is decoded and encoded again comes back byte for byte.
 */
#include "bbsfiles/ConfigRecord.h"

#include <algorithm>


namespace bbsfiles {
namespace {

struct WordField {
    std::size_t offset;
    uint16_t ConfigRecord::*member;
};

struct TextFieldAt {
    std::size_t offset;
    TextField ConfigRecord::*member;
};

// Offsets of the length bytes. Each text takes 256 bytes, the length and 255 characters:
// ScreenFile at 1042 ends just before LastRow at 1298.
constexpr TextFieldAt TextFields[] = {
    {0, &ConfigRecord::FilesPath},        {256, &ConfigRecord::NameKind},
    {512, &ConfigRecord::NameEffect},     {768, &ConfigRecord::LocalCalls},
    {1042, &ConfigRecord::ScreenFile},    {1306, &ConfigRecord::LocalCallText},
    {1562, &ConfigRecord::NewCallText},   {1818, &ConfigRecord::PromptText},
    {2095, &ConfigRecord::ReturnText},
};

// Each word takes two bytes. The single byte at 2088 shifts the words after it to odd offsets, so
// the image can't be read as an array of words.
constexpr WordField WordFields[] = {
    {1024, &ConfigRecord::FlashDelay},    {1026, &ConfigRecord::ListColor},
    {1028, &ConfigRecord::FirstRow},      {1030, &ConfigRecord::NameColumn},
    {1032, &ConfigRecord::LocationColumn}, {1034, &ConfigRecord::SpeedColumn},
    {1036, &ConfigRecord::LogonColumn},   {1038, &ConfigRecord::LogoffColumn},
    {1040, &ConfigRecord::TimesColumn},   {1298, &ConfigRecord::LastRow},
    {1300, &ConfigRecord::HiddenFlag},    {1302, &ConfigRecord::Reserved1},
    {1304, &ConfigRecord::Reserved2},     {2074, &ConfigRecord::PromptColor},
    {2076, &ConfigRecord::PromptColumn},  {2078, &ConfigRecord::PromptRow},
    {2080, &ConfigRecord::PromptEffect},  {2082, &ConfigRecord::PromptDelay},
    {2084, &ConfigRecord::DateMode},      {2086, &ConfigRecord::DateColor},
    {2089, &ConfigRecord::DateColumn},    {2091, &ConfigRecord::DateRow},
    {2093, &ConfigRecord::SeparatorColor}, {2351, &ConfigRecord::ReturnColumn},
    {2353, &ConfigRecord::ReturnRow},     {2355, &ConfigRecord::ReturnColor},
};

constexpr std::size_t DateSeparatorOffset = 2088;

// Low byte first, whatever the machine's own byte order: bytes 0x34 0x12 give 0x1234. The caller
// keeps offset + 1 inside the image; the last word, at 2355, ends on its final byte.
uint16_t readWord(const ConfigImage& image, std::size_t offset)
{
    return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

void writeWord(ConfigImage& image, std::size_t offset, uint16_t value)
{
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

std::string TextField::value() const
{
    // A length byte can't exceed 255, the size of the array, so any image gives a valid range
    // here.
    return std::string(bytes.begin(), bytes.begin() + length);
}

void TextField::assign(std::string_view text)
{
    // The cut to 255 must come before the cast below: a length of 300 would otherwise be stored as
    // 44.
    std::size_t n = std::min<std::size_t>(text.size(), bytes.size());
    length = static_cast<uint8_t>(n);
    std::copy_n(text.begin(), n, bytes.begin());
}

ConfigRecord DecodeConfigRecord(const ConfigImage& image)
{
    ConfigRecord record;
    for (const TextFieldAt& field : TextFields) {
        TextField& text = record.*field.member;
        text.length = image[field.offset];
        // The characters start one byte after the length. All 255 are copied, not just those the
        // length counts.
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(field.offset + 1), text.bytes.size(),
                    text.bytes.begin());
    }
    for (const WordField& field : WordFields)
        record.*field.member = readWord(image, field.offset);
    record.DateSeparator = image[DateSeparatorOffset];
    return record;
}

ConfigImage EncodeConfigRecord(const ConfigRecord& record)
{
    ConfigImage image{};
    for (const TextFieldAt& field : TextFields) {
        const TextField& text = record.*field.member;
        image[field.offset] = text.length;
        std::copy(text.bytes.begin(), text.bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(field.offset + 1));
    }
    for (const WordField& field : WordFields)
        writeWord(image, field.offset, record.*field.member);
    image[DateSeparatorOffset] = record.DateSeparator;
    return image;
}

} // namespace bbsfiles
