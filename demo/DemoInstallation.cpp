/*
 * Supplies two sample files as strings held in memory: a fixed control file, and a last-callers
 * file encoded from a table of calls. For the second, each table entry is copied into a
 * LastCallRecord, encoded, and appended in table order, so the order of the table is the order on
 * the screen. Nothing here reads or writes the disk, and the table is constant, so a caller may
 * change or save the string it gets without affecting the next one.
 */
#include "demo/DemoInstallation.h"

#include <cstdint>
#include <vector>

#include "door/LastCallersFile.h"

namespace demo {
namespace {

// One call in plain form. The pointers refer to string literals, which live as long as the
// program, so nothing here is owned or freed.
struct Caller {
    const char* name;
    const char* handle;
    const char* city;
    // Zero marks a local call: the door then prints its LocalCallText instead of a number, and
    // skips the call when local calls are hidden.
    uint16_t speed;
    // A count of 1 makes the door print its new-caller text in place of the number.
    int32_t times;
    // Plain text that is shown as it stands. Times may run past midnight, as from "23:45" to
    // "00:03", because nothing here compares them.
    const char* logon;
    const char* logoff;
    // Zero passes the door's visibility test whatever HiddenFlag is configured.
    uint8_t attribute;
};

// Newest call last, as the BBS appends them. Every one is listed (sixteen
// to a page, three pages), and every handle and city fits its column of
// the sample screen; odd records belong to the tests' own fixtures.
const std::vector<Caller> demoCallers = {
    {"Mara Lindqvist", "Night Heron", "Goteborg, Sweden", 14400, 212, "18:02", "18:31", 0},
    {"Tom Okafor", "Static Prophet", "Lagos", 2400, 3, "18:35", "18:52", 0},
    {"Sysop", "Kestriva Sysop", "Bremen", 0, 1530, "19:00", "19:14", 0},
    {"Ines Moreau", "Violet Circuit", "Lyon, France", 28800, 1, "19:20", "19:41", 0},
    {"Paul Hendricks", "Dutch Courage", "Rotterdam", 9600, 57, "19:45", "20:03", 0},
    {"Yuki Tanabe", "Paper Crane", "Osaka", 19200, 12, "20:05", "20:07", 0},
    {"Rafael Quintero", "Copper Snake", "Valencia, Spain", 16800, 41, "20:10", "20:44", 0},
    {"Greta Vogel", "Frostbyte", "Innsbruck", 14400, 11, "20:50", "21:15", 0},
    {"Amir Haddad", "Desert Modem", "Amman", 2400, 6, "21:18", "21:20", 0},
    {"Lena Sorensen", "Quiet Storm", "Aarhus", 33600, 98, "21:22", "22:01", 0},
    {"Victor Ilyin", "Bitrot", "Novosibirsk", 12000, 1, "22:05", "22:06", 0},
    {"Carla Benedetti", "Blue Lantern", "Torino", 14400, 301, "22:10", "22:58", 0},
    {"Jon Ashby", "The Lurker", "Leeds", 9600, 10, "23:00", "23:05", 0},
    {"Nadia Petrova", "Hex Witch", "Sofia", 28800, 44, "23:08", "23:40", 0},
    {"Owen Price", "Dial Tone", "Cardiff", 9600, 1, "23:45", "23:59", 0},
    {"Hana Kim", "Moonbeam", "Busan", 14400, 7, "00:03", "00:20", 0},
    {"Diego Alvarez", "Sun Dog", "Montevideo", 2400, 66, "00:25", "00:31", 0},
    {"Freya Holm", "Northern Light", "Tromso", 19200, 19, "00:40", "01:12", 0},
    {"Marek Novak", "Cold Boot", "Brno", 14400, 1, "01:15", "01:22", 0},
    {"Sara Cohen", "Ink Blot", "Haifa", 28800, 140, "01:30", "02:11", 0},
    {"Ben Walsh", "Carrier Lost", "Galway", 2400, 2, "02:15", "02:16", 0},
    {"Ana Ribeiro", "Saudade", "Porto", 16800, 33, "02:20", "02:48", 0},
    {"Kofi Mensah", "Talking Drum", "Kumasi", 9600, 1, "03:00", "03:30", 0},
    {"Elsa Berg", "Glass Onion", "Uppsala", 14400, 250, "03:35", "04:02", 0},
    {"Luca Romano", "Vespa", "Napoli", 33600, 15, "04:10", "04:19", 0},
    {"Maya Singh", "Lotus Eater", "Pune", 2400, 4, "05:00", "05:44", 0},
    {"Felix Braun", "Baud Felix", "Kiel", 14400, 88, "05:50", "06:05", 0},
    {"Irene Costa", "Ferry Girl", "Piraeus", 28800, 1, "06:10", "06:12", 0},
    {"Sysop", "Kestriva Sysop", "Bremen", 0, 1531, "06:30", "06:45", 0},
    {"Noah Fischer", "Zero Day", "Bern", 19200, 21, "07:00", "07:25", 0},
    {"Olga Smirnova", "Samovar", "Tver", 14400, 9, "07:30", "07:41", 0},
    {"Pedro Santos", "Tidewater", "Recife", 9600, 1, "08:02", "08:09", 0},
    {"Kaisa Virtanen", "Sauna Queen", "Tampere", 28800, 63, "08:15", "08:55", 0},
    {"Sam Doyle", "Sammy D", "Belfast", 14400, 5, "09:00", "09:11", 0},
    {"Rosa Jimenez", "Red Rose", "Sevilla", 16800, 120, "09:20", "10:02", 0},
    {"Henrik Dahl", "Fjord", "Bergen", 33600, 1, "10:10", "10:31", 0},
    {"Zoe Martin", "Pixel Pusher", "Quebec", 14400, 27, "10:40", "11:00", 0},
    {"Ivan Horvat", "Adriatic", "Split", 2400, 2, "11:05", "11:07", 0},
    {"Lucy Grant", "Busy Signal", "Dundee", 14400, 13, "11:30", "11:52", 0},
    {"Arjun Rao", "Monsoon", "Chennai", 28800, 1, "12:00", "12:21", 0},
};

// Copies one table entry field by field. The line number comes from outside because it depends on
// the entry's place in the list, not on the caller.
LastCallRecord lastCallRecord(const Caller& caller, uint8_t line)
{
    LastCallRecord record;
    record.LineNumber = line;
    record.UserName = caller.name;
    record.Handle = caller.handle;
    record.City = caller.city;
    record.ConnectSpeed = caller.speed;
    record.TimesCalled = caller.times;
    record.LogonTime = caller.logon;
    record.LogoffTime = caller.logoff;
    record.Attribute = caller.attribute;
    return record;
}

// The adjacent literals join into one string, and each line ends in CR LF as in a DOS text file.
// There is no LASTCALL line, so the door builds the name of the last-callers file from the RA
// directory instead.
const char* const controlFile =
    "; Control file of the KESTRIVA door, sample installation\r\n"
    "SYSOPFIRST Kestriva\r\n"
    "SYSOPLAST Sysop\r\n"
    "BBSNAME The Sample Board\r\n"
    "BBSTYPE LOCAL\r\n"
    "STATUS ON\r\n"
    "MAXTIME 60\r\n"
    "COLOR\r\n";

} // namespace

std::string DemoControlFile() { return controlFile; }

// The result is binary and may hold zero bytes, so take its length from size() and save it in
// binary mode. Forty callers at 118 bytes each give 4720 bytes. The door divides the file size by
// the record size, so only whole records may be appended.
std::string DemoLastCallers()
{
    std::string callers;
    uint8_t line = 1;
    for (const Caller& caller : demoCallers) {
        auto record = EncodeLastCallRecord(lastCallRecord(caller, line));
        callers.append(record.begin(), record.end());
        line = static_cast<uint8_t>(line % 3 + 1);
    }
    return callers;
}

} // namespace demo
