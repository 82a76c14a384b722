/*
 * Translates between BBSTYPE words, BbsType codes and the names of drop files. One table serves
 * both directions of the word lookup, so an entry added there is known to both. The DORINFO
 * functions build on one another: the node's text goes into the file name, and the reverse lookup
 * generates those same names and compares them, so it follows a change of the naming by itself.
 */
#include "bbsfiles/DropFileNames.h"

#include <limits>

#include "bbsfiles/Cp437Text.h"

namespace bbsfiles {
namespace {

struct BbsTypeName {
    const char* name;
    uint8_t code;
};

constexpr BbsTypeName BbsTypeNames[] = {
    {"LOCAL", BbsType::Local},        {"QUICK", BbsType::Quick},        {"PCB12", BbsType::PcBoard12},
    {"WWIV", BbsType::Wwiv},          {"PCB15", BbsType::PcBoard15},    {"RBBS", BbsType::Rbbs},
    {"PHOENIX", BbsType::Phoenix},    {"DORINFO1", BbsType::DorinfoOne}, {"PCB14", BbsType::PcBoard14},
    {"DOORSYS", BbsType::DoorSys},    {"SPITFIRE", BbsType::Spitfire},  {"2AM", BbsType::TwoAm},
    {"TRIBBS", BbsType::Tribbs},      {"DOOR32", BbsType::Door32},
};

} // namespace

std::optional<uint8_t> BbsTypeCode(std::string_view word)
{
    for (const BbsTypeName& entry : BbsTypeNames)
        if (word == entry.name)
            return entry.code;
    return std::nullopt;
}

std::string BbsTypeWord(uint8_t code)
{
    for (const BbsTypeName& entry : BbsTypeNames)
        if (code == entry.code)
            return entry.name;
    return {};
}

std::string DorinfoNodeText(uint8_t node)
{
    // Node 12 gives 'A' + 2, the letter C; 9 and 36 stay decimal.
    if (node >= 10 && node <= 35)
        return std::string(1, static_cast<char>('A' + node - 10));
    return std::to_string(node);
}

std::string DorinfoFileName(uint8_t node) { return "DORINFO" + DorinfoNodeText(node) + ".DEF"; }

std::optional<uint8_t> DorinfoNodeOfName(std::string_view fileName)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never leave the loop.
    // DORINFO10.DEF matches no node, as node 10 is written A.
    for (int node = 0; node <= std::numeric_limits<uint8_t>::max(); ++node)
        if (SameName(DorinfoFileName(static_cast<uint8_t>(node)), fileName))
            return static_cast<uint8_t>(node);
    return std::nullopt;
}

bool ReadsDorinfoByNode(uint8_t bbsType) { return bbsType == BbsType::Quick || bbsType == BbsType::Rbbs; }

std::string DropFileNameOf(uint8_t bbsType, uint8_t node)
{
    switch (bbsType) {
    case BbsType::Quick: case BbsType::Rbbs: return DorinfoFileName(node);
    case BbsType::DorinfoOne: return DorinfoFileName(1);
    case BbsType::PcBoard12: return PcBoard12FileName;
    case BbsType::Wwiv: return ChainTxtFileName;
    case BbsType::PcBoard15: case BbsType::PcBoard14: return PcBoard15FileName;
    case BbsType::Phoenix: return InfoBbsFileName;
    case BbsType::DoorSys: return DoorSysFileName;
    case BbsType::Spitfire: return SfDoorsFileName;
    case BbsType::TwoAm: return JumperFileName;
    case BbsType::Tribbs: return TribbsFileName;
    case BbsType::Door32: return Door32FileName;
    // Maintenance and Local end here, as does a code outside the list.
    default: return {};
    }
}

} // namespace bbsfiles
