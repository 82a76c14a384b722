// Status reads on a quiet line of each kind: how many walks over the devices
// 2,000,000 reads cost, and the time of one read.
#include "bench/BenchReport.h"
#include "tests/support/QuietLineReads.h"

int main()
{
    using testing_support::QuietLineKind;
    constexpr int Reads = 2000000;
    for (QuietLineKind kind : {QuietLineKind::Plain, QuietLineKind::Telnet, QuietLineKind::Utf8,
                               QuietLineKind::Memory, QuietLineKind::Utf8OverMemory}) {
        testing_support::QuietLineReads run = testing_support::ReadStatusOnQuietLine(kind, Reads);
        std::string name = testing_support::QuietLineName(kind);
        ReportBenchResult("walks per 2,000,000 status reads, " + name + " line", static_cast<double>(run.walks), "walks");
        ReportBenchResult("status read, " + name + " line", run.nanosecondsPerRead, "ns");
    }
    return 0;
}
