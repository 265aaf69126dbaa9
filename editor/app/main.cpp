// FACETINE: the model editor, in a window or driven by a headless script.
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/script/host_headless.h"
#include "editor/app/host_desktop_model.h"
#include "editor/app/host_sample_model.h"
#include "editor/app/host_settings_file.h"
#include "editor/app/host_window.h"
#include "editor/core/messages.h"
#include "editor/core/model_file.h"
#include "editor/app/options.h"
#include "quorin_version.h"

using facetine::ApplyWindowSettings;
using facetine::HelpText;
using facetine::HostDesktopModelPath;
using facetine::LoadWindowSettings;
using facetine::Options;
using facetine::OptionsRequest;
using facetine::ParseOptions;
using facetine::RunHeadless;
using facetine::RunWindow;
using facetine::SampleModelPath;
using facetine::SetModelPath;
using facetine::SetStartingModelPath;
using facetine::SettingsFilePath;
using facetine::USAGE;

// Exit status 2 means a command line that cannot be used, 1 a missing sample; otherwise the
// headless or window run decides it.
int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        facetine::Say("facetine: " + error);
        facetine::Say(USAGE);
        return 2;
    }
    if (options.request == OptionsRequest::Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (options.request == OptionsRequest::Version) {
        std::printf("facetine %s\n", QUORIN_VERSION);
        return 0;
    }
    // Both requests need the installed sample, so they share the lookup and its failure.
    // --sample-path prints the path and ends; --sample goes on to a normal run.
    if (options.request == OptionsRequest::SamplePath || options.sample) {
        const std::string sample = SampleModelPath();
        if (sample.empty()) {
            std::fprintf(stderr, "facetine: the sample model is not installed beside the program\n");
            return 1;
        }
        if (options.request == OptionsRequest::SamplePath) {
            std::printf("%s\n", sample.c_str());
            return 0;
        }
        SetStartingModelPath(sample);
    }
    // A folder would read as an empty model and never take a save.
    std::error_code ignored;
    // The error_code overload does not throw, and a path that is not there gives false, so the
    // name of a new model passes.
    if (std::filesystem::is_directory(options.model, ignored)) {
        facetine::Say("facetine: " + options.model + " is a folder, not a model file");
        facetine::Say(USAGE);
        return 2;
    }
    // Started from the desktop's menu, with no file: the model last edited.
    if (options.desktop && !options.modelGiven) {
        // Failing here does not end the run: options.model keeps the name it had from
        // ParseOptions.
        std::string path, reason;
        if (HostDesktopModelPath(path, reason)) options.model = path;
        else facetine::Say("facetine: " + reason + "; editing " + options.model + " in the current folder");
    }
    // Has to come after the desktop choice above, which may still change options.model, and before
    // either run starts.
    SetModelPath(options.model);
    // Returns before the settings are loaded, so a scripted run neither depends on the user's
    // settings file nor creates one.
    if (options.headless) return RunHeadless(options.script.c_str());
    ApplyWindowSettings(LoadWindowSettings(SettingsFilePath()), options);
    return RunWindow(options);
}
