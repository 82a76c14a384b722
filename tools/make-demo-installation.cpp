// Writes the sample installation that `make demo` runs the door on (see
// demo/DemoInstallation.h and common/SampleInstallation.h).
//
//   make-demo-installation <drive directory>
//
// The directory stands for drive C: of the BBS machine; it receives
// KESTRIVA/ (the door's files) and RA/ (the BBS's files).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/ConfigFile.h"
#include "common/SampleInstallation.h"
#include "demo/DemoInstallation.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <drive directory>\n", argv[0]);
        return 2;
    }
    try {
        fs::path drive = argv[1];
        fs::create_directories(drive / "KESTRIVA");
        fs::create_directories(drive / "RA");

        kestriva::ConfigImage image =
            kestriva::EncodeConfigRecord(kestriva::SampleConfig("C:\\KESTRIVA\\"));
        writeFile(drive / "KESTRIVA" / "KESTRIVA.DAT", std::string(image.begin(), image.end()));
        writeFile(drive / "KESTRIVA" / "KESTRIVA.CTL", demo::DemoControlFile());
        writeFile(drive / "KESTRIVA" / "LASTCALL.ANS", kestriva::SampleScreen());
        writeFile(drive / "RA" / "LASTCALL.BBS", demo::DemoLastCallers());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-demo-installation: %s\n", error.what());
        return 1;
    }
    return 0;
}
