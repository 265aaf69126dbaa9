// FACETINE: the model editor, in a window or driven by a headless script.
#include <cstdio>
#include <string>

#include "editor/host_headless.h"
#include "editor/host_settings_file.h"
#include "editor/host_window.h"
#include "editor/options.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "facetine: %s\n%s\n", error.c_str(), USAGE);
        return 2;
    }
    if (options.headless) return RunHeadless(options.script.c_str());
    ApplyWindowSettings(LoadWindowSettings(SettingsFilePath()), options);
    return RunWindow(options);
}
