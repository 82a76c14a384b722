#pragma once
// The call a BBS's drop file describes, read the way the door's readers
// read that family, plus what the family carries beyond the door's needs
// (the caller's city, alias and number of calls).
#include <cstdint>
#include <optional>
#include <string>

namespace callers {

struct DropFileCall {
    std::string userName;
    std::string handle;     // empty where the family has no alias
    std::string city;
    int32_t speed = 0;
    bool local = false;
    std::optional<int32_t> timesCalled;
    std::optional<uint8_t> node;
    std::string nameAt;     // where the name was read: "FILE line N" or "FILE offset N"
};

// The drop file named by path, or found in the directory path names: the
// one --type names (a BBSTYPE word, empty for none), or the only drop file
// there. dorinfoNode picks the DORINFOn.DEF a QUICK or RBBS type reads.
DropFileCall ReadDropFileCall(const std::string& path, const std::string& type, uint8_t dorinfoNode);

} // namespace callers
