#pragma once
// The list as the sysop reads it: a table of every field, or JSON lines for
// scripts (one object a record, texts in UTF-8). Both are made a record at
// a time, so that a list of any length is shown in little memory.
#include <array>
#include <cstddef>
#include <string>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

// The table's columns are as wide as their widest cell: every record is
// measured first, then the headings and the rows are made.
class CallerTableLayout {
public:
    static constexpr std::size_t ColumnCount = 10;
    using Row = std::array<std::string, ColumnCount>;

    CallerTableLayout();
    void measure(std::size_t number, const LastCallRecord& record);
    std::string headings() const;
    std::string row(std::size_t number, const LastCallRecord& record) const;

private:
    void measureRow(const Row& row);
    std::string line(const Row& row) const;
    std::array<std::size_t, ColumnCount> widths_{};
};

// One JSON line of record number (from 1).
std::string CallerJsonLine(std::size_t number, const LastCallRecord& record);

} // namespace callers
