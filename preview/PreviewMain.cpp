#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "preview/PreviewOptions.h"
#include "preview/PreviewRun.h"

int main(int argc, char** argv)
{
    preview::PreviewOptions options;
    if (std::optional<int> answered = preview::ReadPreviewOptions({argv + 1, argv + argc}, options))
        return *answered;
    // A file-size limit is a write error ("File too large") that the
    // preview reports, leaving no partial file, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return preview::RunPreview(options);
}
