#pragma once
// The configuration record of KESTRIVA.DAT: 2357 bytes, little-endian, no
// padding, text fields as a length byte and 255 character bytes. The setup
// writes it, the door reads it (common/ConfigFile.h); here it is bytes in,
// fields out and back.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbsfiles {

constexpr std::size_t ConfigRecordSize = 2357;
constexpr const char* ConfigFileName = "KESTRIVA.DAT";
// The door control file in the record's files path; the door reads it from
// a folder of at most ControlFolderLimit characters (a longer path is cut).
inline constexpr const char* ControlFileName = "KESTRIVA.CTL";
inline constexpr std::size_t ControlFolderLimit = 67;

// A length-prefixed text of at most 255 characters. All 255 character bytes
// are kept, so that bytes after the length survive a read and a write.
struct TextField {
    uint8_t length = 0;
    std::array<uint8_t, 255> bytes{};

    std::string value() const;
    // Replaces the text; bytes after the new length stay as they were.
    void assign(std::string_view text);
};

struct ConfigRecord {
    TextField FilesPath;          // 0
    TextField NameKind;           // 256: "HANDLE" or "NAME  "
    TextField NameEffect;         // 512: "FLASH   " or "NONE    "
    TextField LocalCalls;         // 768: "SHOW THEM" or "HiDE THEM"
    uint16_t FlashDelay = 0;      // 1024
    uint16_t ListColor = 0;       // 1026
    uint16_t FirstRow = 0;        // 1028
    uint16_t NameColumn = 0;      // 1030
    uint16_t LocationColumn = 0;  // 1032
    uint16_t SpeedColumn = 0;     // 1034
    uint16_t LogonColumn = 0;     // 1036
    uint16_t LogoffColumn = 0;    // 1038
    uint16_t TimesColumn = 0;     // 1040
    TextField ScreenFile;         // 1042
    uint16_t LastRow = 0;         // 1298
    uint16_t HiddenFlag = 0;      // 1300
    uint16_t Reserved1 = 0;       // 1302
    uint16_t Reserved2 = 0;       // 1304
    TextField LocalCallText;      // 1306
    TextField NewCallText;        // 1562
    TextField PromptText;         // 1818
    uint16_t PromptColor = 0;     // 2074
    uint16_t PromptColumn = 0;    // 2076
    uint16_t PromptRow = 0;       // 2078
    uint16_t PromptEffect = 0;    // 2080
    uint16_t PromptDelay = 0;     // 2082
    uint16_t DateMode = 0;        // 2084
    uint16_t DateColor = 0;       // 2086
    uint8_t DateSeparator = 0;    // 2088
    uint16_t DateColumn = 0;      // 2089
    uint16_t DateRow = 0;         // 2091
    uint16_t SeparatorColor = 0;  // 2093
    TextField ReturnText;         // 2095
    uint16_t ReturnColumn = 0;    // 2351
    uint16_t ReturnRow = 0;       // 2353
    uint16_t ReturnColor = 0;     // 2355
};

using ConfigImage = std::array<uint8_t, ConfigRecordSize>;

ConfigRecord DecodeConfigRecord(const ConfigImage& image);
ConfigImage EncodeConfigRecord(const ConfigRecord& record);

} // namespace bbsfiles
