#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "common/SampleInstallation.h"
#include "preview/PreviewOptions.h"
#include "preview/PreviewRun.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string problem;
    auto options = preview::ParsePreviewOptions(arguments, problem);
    if (!options) {
        std::fprintf(stderr, "kestriva-preview: %s\n%s\n", problem.c_str(), preview::PreviewUsage);
        return 2;
    }
    if (options->help) {
        std::printf("%s\n", preview::PreviewUsage);
        return 0;
    }
    if (options->version) {
        std::printf("kestriva-preview %s\n", kestriva::ProgramVersion);
        return 0;
    }
    // A file-size limit is a write error ("File too large") that the
    // preview reports, leaving no partial file, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return preview::RunPreview(*options);
}
