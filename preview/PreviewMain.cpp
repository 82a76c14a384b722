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
    return preview::RunPreview(options);
}
