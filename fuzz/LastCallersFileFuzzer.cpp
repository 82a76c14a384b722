// The last-callers file read record by record: every whole record comes
// out, texts within their fields, and the text shown of them carries no
// control byte.
#include "door/LastCallersFile.h"
#include "fuzz/FuzzSupport.h"

using namespace fuzz_support;

namespace {

constexpr uint64_t ClockLimitMs = 10'000;

// Takes the text as stored in the record, and its field's capacity, and checks both the text and
// what HarmlessCallerText makes of it. The sizes must agree before the loop, which uses one index
// for both strings.
void checkShownText(const std::string& text, std::size_t capacity)
{
    Check(text.size() <= capacity, "a text within its field");
    std::string shown = HarmlessCallerText(text);
    Check(shown.size() == text.size(), "the shown text keeps every column");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Where char is signed, bytes from 128 up would be negative and fail the test against 32;
        // as unsigned values they pass.
        auto byte = static_cast<uint8_t>(shown[i]);
        Check(byte >= 32 && byte != 127, "no control byte is shown");
        // For the bytes 65, 7, 66 the first and last must come out unchanged, while the 7 may
        // become any byte that is not a control byte.
        if (static_cast<uint8_t>(text[i]) >= 32 && static_cast<uint8_t>(text[i]) != 127)
            Check(shown[i] == text[i], "printable bytes are shown as they are");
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
    WriteScratchFile("LASTCALL.BBS", AsText(data, size));
    BootMachine(ClockLimitMs);
    // Lives outside the lambda because it serves twice: as the index of the current record while
    // reading, and as the total compared after the run.
    std::size_t records = 0;
    Outcome outcome = RunProgram([&] {
        LastCallersFile file;
        file.open(LastCallersFileName(ScratchDirectory()));
        while (file.recordsLeft()) {
            std::optional<LastCallRecord> read = file.readNext();
            Check(read.has_value(), "a file that keeps its length has every record it had at open");
            if (!read)
                break;
            const LastCallRecord& record = *read;
            // Decodes the same record straight from the input, without the file: the third one
            // starts at 2 * LastCallRecordSize. This works because the file holds exactly the
            // input bytes.
            LastCallRecord direct = DecodeLastCallRecord(data + records * LastCallRecordSize);
            Check(record.UserName == direct.UserName && record.City == direct.City &&
                      record.TimesCalled == direct.TimesCalled && record.Attribute == direct.Attribute,
                  "the file's record is the record at its offset");
            checkShownText(record.UserName, 35);
            checkShownText(record.Handle, 35);
            checkShownText(record.City, 25);
            checkShownText(record.LogonTime, 5);
            checkShownText(record.LogoffTime, 5);
            ++records;
        }
    });
    // Comes before the count, since a program that halted midway would have counted too few
    // records.
    Check(outcome.ending == Ending::Returned, "a readable file is read to its end");
    // The division rounds down, so an input of two and a half records must give 2, and one shorter
    // than a record gives 0 without entering the loop.
    Check(records == size / LastCallRecordSize, "every whole record is read, a partial one is not");
    return 0;
}
