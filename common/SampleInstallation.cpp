/*
 * Builds, purely in memory, three values meant to be used as a set: a configuration record, the
 * ANSI screen it is laid out for and a control file text. One group of row and column constants
 * feeds both the record and the screen, so the headings and frame stay in step with where the door
 * prints each caller. The date, prompt and return positions are literals instead, and have to be
 * changed by hand together with the screen rows they belong to. Nothing here touches a file; the
 * caller decides where the values go.
 */
#include "common/SampleInstallation.h"

#include <cstdint>

namespace kestriva {
namespace {

// Where the list's columns sit; the screen's headings follow them.
constexpr uint16_t NameColumn = 3, CityColumn = 27, SpeedColumn = 49, LogonColumn = 57, LogoffColumn = 64,
                   TimesColumn = 72;
// Rows 6 to 21 hold 16 callers a page; the headings sit on row 5 and the frame closes on row 22,
// leaving row 23 for the prompt.
constexpr uint16_t FirstRow = SampleFirstRow, LastRow = SampleLastRow;

} // namespace

ConfigRecord SampleConfig(std::string_view filesPath)
{
    ConfigRecord c;
    c.FilesPath.assign(filesPath);
    c.NameKind.assign("HANDLE");
    // The trailing blanks count: the door compares this text whole with an eight-character FLASH,
    // so a trimmed value would switch the flash off.
    c.NameEffect.assign("FLASH   ");
    c.LocalCalls.assign("SHOW THEM");
    // The flash pauses three times a name, so 40 ms costs 120 ms a caller and about 1.9 seconds
    // for a full page of 16.
    c.FlashDelay = 40;
    c.ListColor = 3;
    c.FirstRow = FirstRow;
    c.LastRow = LastRow;
    c.NameColumn = NameColumn;
    c.LocationColumn = CityColumn;
    c.SpeedColumn = SpeedColumn;
    c.LogonColumn = LogonColumn;
    c.LogoffColumn = LogoffColumn;
    c.TimesColumn = TimesColumn;
    c.ScreenFile.assign(std::string(filesPath) + SampleScreenName);
    c.HiddenFlag = 0;
    c.LocalCallText.assign("LOCAL");
    c.NewCallText.assign("NEW");
    c.PromptText.assign("-= press any key to go on =-");
    c.PromptColor = 11;
    // The 28-character prompt covers columns 27 to 54, which centres it in 80 columns.
    c.PromptColumn = 27;
    c.PromptRow = 23;
    c.PromptEffect = 0;
    c.PromptDelay = 120;
    c.DateMode = 0;
    c.DateColor = 14;
    c.DateSeparator = '.';
    // On the screen "Today:" ends at column 67 of row 3, so a ten-character date fills columns 69
    // to 78 and stays clear of the frame in column 80.
    c.DateColumn = 69;
    c.DateRow = 3;
    c.SeparatorColor = 12;
    c.ReturnText.assign("Returning you to the BBS ...");
    // The shine effect starts one column to the right of this value, so 26 puts the 28 characters
    // on columns 27 to 54, exactly where the prompt was.
    c.ReturnColumn = 26;
    c.ReturnRow = 23;
    c.ReturnColor = 9;
    return c;
}

std::string SampleScreen()
{
    const std::string esc = "\x1b[";
    // Takes column then row, while the ANSI sequence wants the row first: at(69, 3) yields
    // ESC[3;69H.
    auto at = [&](int column, int row) { return esc + std::to_string(row) + ";" + std::to_string(column) + "H"; };
    auto repeat = [](char c, int n) { return std::string(static_cast<std::size_t>(n), c); };
    std::string s = esc + "0m" + esc + "2J";
    s += at(1, 1) + esc + "1;34m" + "\xC9" + repeat('\xCD', 78) + "\xBB";
    // 20 shade cells, 42 title characters and 16 shade cells make the 78 columns inside the frame;
    // a longer title needs as many shade cells fewer.
    s += at(1, 2) + "\xBA" + esc + "0;36m" + repeat('\xB0', 20) + esc + "1;37;44m" +
         "  K E S T R I V A   -   the last callers  " + esc + "0;36m" + repeat('\xB0', 16) + esc + "1;34m" + "\xBA";
    s += at(1, 3) + "\xBA" + esc + "0;37m" + "  Latest callers of this board" + repeat(' ', 30) + esc + "0;33m" +
         "Today:" + repeat(' ', 12) + esc + "1;34m" + "\xBA";
    // Rows 4 and 5 set no colour for their frame and rely on the bright blue that row 3 ends with.
    s += at(1, 4) + "\xCC" + repeat('\xCD', 78) + "\xB9";
    s += at(1, 5) + "\xBA" + repeat(' ', 78) + "\xBA";
    auto heading = [&](int column, const char* text) { s += at(column, 5) + esc + "1;33m" + text; };
    heading(NameColumn, "Handle");
    heading(CityColumn, "Location");
    heading(SpeedColumn, "BPS");
    heading(LogonColumn, "On");
    heading(LogoffColumn, "Off");
    heading(TimesColumn, "Calls");
    // Only the two frame columns are drawn, leaving the inside to the door; the colour is set
    // again because the headings left it yellow.
    for (int row = FirstRow; row <= LastRow; ++row)
        s += at(1, row) + esc + "1;34m" + "\xBA" + at(80, row) + "\xBA";
    s += at(1, LastRow + 1) + esc + "1;34m" + "\xC8" + repeat('\xCD', 78) + "\xBC";
    s += at(1, 24) + esc + "0m";
    s += '\x1A';   // end of the screen; what follows is never shown
    s += "KESTRIVA demo screen";
    return s;
}

// Active settings stand without a semicolon; the optional ones are given as comments, so that
// removing one semicolon turns a ready example on.
std::string ControlFileTemplate()
{
    // Lines are kept short of 80 characters: the door reads at most 255
    // characters of a line and at most 80 of a keyword's value.
    static const char* const lines[] = {
        "; KESTRIVA.CTL - the control file of the KESTRIVA last-callers door",
        ";",
        "; One keyword a line, then its value. Keywords and word values may be",
        "; written in any case. A line whose first or second character is a",
        "; semicolon is a comment; so are empty lines. Unknown keywords are",
        "; ignored; a keyword given twice keeps its last value. Switches on the",
        "; door's command line are read first; /L, /F and /H win over BBSTYPE.",
        ";",
        "; BBSTYPE: which BBS started the door, and so which drop file describes",
        ";   the caller (looked for in the /P directory, else the current one):",
        ";   LOCAL     no drop file: the sysop logs on at the keyboard (default)",
        ";   DOOR32    DOOR32.SYS (or door32.sys): the caller's socket or line",
        ";             is inherited, its handle on line 2 of the file",
        ";   DOORSYS   DOOR.SYS",
        ";   QUICK     DORINFOn.DEF for the node (/N)",
        ";   RBBS      DORINFOn.DEF for the node (/N)",
        ";   DORINFO1  DORINFO1.DEF whatever the node",
        ";   PCB12     PCBOARD.SYS, version 12",
        ";   PCB14     PCBoard.Sys, version 14/15",
        ";   PCB15     PCBoard.Sys, version 14/15, RIP flag honoured",
        ";   WWIV      CHAIN.TXT",
        ";   PHOENIX   INFO.BBS",
        ";   SPITFIRE  SFDOORS.DAT",
        ";   2AM       JUMPER.DAT",
        ";   TRIBBS    TRIBBS.SYS",
        "BBSTYPE DOOR32",
        ";",
        "; SYSOPFIRST, SYSOPLAST: the sysop's names, offered at a local logon.",
        "SYSOPFIRST Kestriva",
        "SYSOPLAST Sysop",
        ";",
        "; BBSNAME: the board's name (accepted, not used).",
        "BBSNAME The Sample Board",
        ";",
        "; STATUS ON or OFF: the sysop's status line on row 25.",
        "STATUS ON",
        "; STATFORE, STATBACK: its colours (foreground 0-15, background 0-7).",
        "STATFORE 7",
        "STATBACK 1",
        ";",
        "; MAXTIME: the most minutes a caller gets, whatever the drop file says.",
        "MAXTIME 999",
        "; INACTIVITY: the minutes a caller may send nothing; then the door says",
        ";   so in one line and hands the caller back to the BBS. 0 or none: no",
        ";   limit.",
        "INACTIVITY 5",
        ";",
        "; COLOR or MONO: colour changes shown on the local screen, or not.",
        "COLOR",
        "; COLOR1: DORINFO graphics codes counted from 1 (QUICK and DORINFO1",
        ";   always do).",
        ";COLOR1",
        ";",
        "; COMPORT: the COM port (1-4) when the drop file names none; /C too.",
        ";   A DOOR32.SYS session uses COM1 unless this says otherwise.",
        ";COMPORT 1",
        "; LOCKBAUD: a locked port speed in bit/s; /B too.",
        ";LOCKBAUD 38400",
        ";",
        "; FOSSIL: drive the port through the FOSSIL driver. XFOSSIL: the same,",
        ";   leaving the port as the BBS set it up. DIGI: the DigiBoard driver.",
        ";   Without any of them the door drives the UART itself.",
        ";FOSSIL",
        ";XFOSSIL",
        ";DIGI",
        ";",
        "; PORT1 .. PORT4: a COM port's I/O address (hexadecimal) and IRQ.",
        ";PORT1 3F8 4",
        ";PORT2 2F8 3",
        ";",
        "; LASTCALL: the last-callers file, named directly (a Linux or DOS path,",
        ";   up to 255 characters). Without it the door reads LASTCALL.BBS in",
        ";   the directory named by RA. For a BBS that writes no such file,",
        ";   kestriva-callers keeps one (kestriva-callers(1)).",
        ";LASTCALL /srv/bbs/data/LASTCALL.BBS",
        ";",
        "; DOOR32TELNET: OFF when the BBS's DOOR32.SYS socket carries no telnet",
        ";   (Synchronet decodes the caller's telnet and doubles FFh itself).",
        ";DOOR32TELNET OFF",
        "; RECORDCALL: the door records the call into that file before it lists",
        ";   it, running kestriva-callers add on the drop file it read (beside the",
        ";   door's program, else on PATH). The value is add's options: --keep N,",
        ";   --collapse MINUTES, --hide-name NAME, --hide-file FILE. A call that",
        ";   cannot be recorded is said on standard error; the list is still shown.",
        ";RECORDCALL --keep 16",
        ";",
        "; PAUSECODE: accepted, not used.",
        ";PAUSECODE ^P",
    };
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

} // namespace kestriva
