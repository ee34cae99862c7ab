// workbench.h - the workbench's main window: a project's sources, the
// invocation string of the selected one, the options dialogs owned by the
// window, builds through vmgate, the compiler's messages in a list window
// tagged by the library's parser, and a viewer on the file a message names.
#pragma once

#include "build_road.h"
#include "build_settings.h"
#include "library.h"

#include "pmwin.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Workbench {
    Library lib;
    HMODULE module = 0;       // the workbench's own resources
    std::string project;      // as named (the window's title)
    std::string target;       // the file the record is stored in (links followed)
    std::string settingsPath; // the build settings profile
    std::string directory;    // the project's directory: builds run there
    std::string vmgate;       // the relay program beside the workbench
    BuildSettings settings;
    std::vector<uint8_t> record; // the stored record (empty: a new project)

    // Set while the window runs.
    HWND hwnd = 0;
    HWND fileNames = 0;                     // the parser's file-name list, seeded with the sources
    std::unique_ptr<quelt::BuildRoad> road; // the last build
    std::vector<std::string> compiles;      // its sources, as the project names them
    std::vector<int> statuses;              // per compile; -1 not ended
    std::vector<std::string> refusals;      // why compiles did not run
    bool stopped = false;                   // the last build was stopped
    std::chrono::steady_clock::time_point began; // when it started
    size_t dropped = 0;                          // output lines past the list's limit
    std::string note;                            // what the status line says about the last action
    std::vector<QUELT_LINE_DETAIL> details;      // per message line, from the last tagging
    std::string viewerFile;                      // the file the viewer shows
    unsigned viewerLine = 0;
};

// Runs the main window until it is closed; returns the window's result
// (DID_ERROR when it could not be shown or a script failed).
ULONG run_workbench(Workbench &wb);
