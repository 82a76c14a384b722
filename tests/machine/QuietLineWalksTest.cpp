#include <gtest/gtest.h>

#include "machine/DefinedPoints.h"
#include "tests/support/QuietLineReads.h"

namespace {

using testing_support::QuietLineKind;

// Whatever the line is plugged into, and whatever wraps it, status reads on
// a quiet line walk the devices only at the periodic full points.
TEST(QuietLineWalksTest, StatusReadsWalkTheDevicesOnlyAtTheFullPoints)
{
    constexpr int Reads = 100000;
    for (QuietLineKind kind : {QuietLineKind::Plain, QuietLineKind::Telnet, QuietLineKind::Utf8,
                               QuietLineKind::Memory, QuietLineKind::Utf8OverMemory}) {
        testing_support::QuietLineReads run = testing_support::ReadStatusOnQuietLine(kind, Reads);
        EXPECT_LE(run.walks, Reads / pc::AccessPointsPerFullPoint + 1) << testing_support::QuietLineName(kind);
    }
}

} // namespace
