// The settings that plug a COM port into a line (KESTRIVA_COM1..4): read
// only, nothing is opened. A setting is either a line or a reason.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/LineSpec.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string problem;
    std::optional<host::LineSpec> spec = host::ParseLineSpec(AsText(data, size), 0, problem);
    if (!spec) {
        Check(!problem.empty(), "a setting that is no line says why");
        return 0;
    }
    switch (spec->kind) {
    case host::LineSpec::Kind::Connect:
        Check(!spec->hostName.empty() && spec->port != 0, "a connection names a host and a port");
        break;
    case host::LineSpec::Kind::Listen:
        Check(!spec->hostName.empty(), "a listening line names its address");
        break;
    case host::LineSpec::Kind::Descriptor:
        Check(spec->fd >= 0, "an inherited line names a descriptor");
        break;
    case host::LineSpec::Kind::Device:
        Check(!spec->path.empty(), "a device line names its device");
        break;
    case host::LineSpec::Kind::Stdio:
        break;
    }
    return 0;
}
