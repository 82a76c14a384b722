// The configuration record: decoding any 2357 bytes and encoding the result
// gives the same bytes back, and ReadConfigFile over a file of any length
// either returns record 0 or ends with an I/O error.
#include <algorithm>
#include <cstring>

#include "common/ConfigFile.h"
#include "fuzz/FuzzSupport.h"

using namespace fuzz_support;

namespace {

constexpr uint64_t ClockLimitMs = 10'000;

// Fits input of any length to one record: a longer input is cut at the image's size, a shorter one
// keeps zeros in its tail. An input of 10 bytes gives those 10 and then zeros, so the decoder
// still gets a full image.
kestriva::ConfigImage imageOf(const uint8_t* data, std::size_t size)
{
    kestriva::ConfigImage image{};
    std::memcpy(image.data(), data, std::min(size, image.size()));
    return image;
}

void checkTextFields(const kestriva::ConfigRecord& record)
{
    for (const kestriva::TextField* field :
         {&record.FilesPath, &record.NameKind, &record.NameEffect, &record.LocalCalls, &record.ScreenFile,
          &record.LocalCallText, &record.NewCallText, &record.PromptText, &record.ReturnText}) {
        // The length byte is fuzzed too, so a value that trimmed or stopped at a NUL would fail
        // one of these two checks.
        std::string value = field->value();
        Check(value.size() == field->length, "a text is as long as its length byte says");
        Check(std::memcmp(value.data(), field->bytes.data(), value.size()) == 0, "a text is its first bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    kestriva::ConfigImage image = imageOf(data, size);
    kestriva::ConfigRecord decoded = kestriva::DecodeConfigRecord(image);
    checkTextFields(decoded);
    Check(kestriva::EncodeConfigRecord(decoded) == image, "decode then encode gives the same bytes");

    // The file gets the raw input, not the padded image, so its length still decides whether the
    // read can succeed: 2356 bytes pass the round trip above but must halt here.
    WriteScratchFile(kestriva::ConfigFileName, AsText(data, size));
    BootMachine(ClockLimitMs);
    kestriva::ConfigRecord read;
    Outcome outcome = RunProgram([&] { read = kestriva::ReadConfigFile(kestriva::ConfigFileName); });
    if (size >= kestriva::ConfigRecordSize) {
        Check(outcome.ending == Ending::Returned, "a whole record is read");
        // Comparing encoded bytes covers the whole record without naming its fields; bytes past
        // the first record must not matter.
        Check(kestriva::EncodeConfigRecord(read) == image, "the file's first record is what is read");
    } else {
        Check(outcome.ending == Ending::Halted && outcome.exitCode != 0, "a short file is an I/O error");
    }
    return 0;
}
