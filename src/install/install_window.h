#pragma once
// The Install Mod window's record and its actions: the archive or folder to
// install, into the chosen pack or the global mods, run off the frame thread
// with its progress shown and a Cancel. Nothing here draws
// (install_window_view.cpp does); tests call the actions directly.
#include <cstdint>
#include <string>
#include <vector>

#include "common/background_work.h"
#include "modset/mod_set.h"

// An installed mod that the mod of a path would update: another version of
// it (mod_updated_by, modset/mod_version.h) in the set the window installs
// into. Offered as "Update OLD to NEW", chosen by default.
struct UpdateOffer {
    std::string source;
    std::string old_name;
    std::string new_name;
    bool chosen = true;
};

struct InstallWindow {
    bool open = false;
    char path[1024] = {};    // the archive or folder, as typed
    std::vector<std::string> picked;  // the archives Browse picked, when several: they stand for the path
    ModScope scope = ModScope::pack;  // into the pack or the global mods
    bool replace = false;    // a mod of that name goes to the trash
    std::vector<UpdateOffer> updates;  // for the path or the picked archives, into `scope`
    std::string updates_for;           // what `updates` were found for (find_update_offers)
    ModScope updates_scope = ModScope::pack;
    std::vector<std::string> folders;  // the game's extra folders, read when the window opens
    std::string into;        // "" the mods folder, else the one of `folders` the mods go into
    bool running = false;
    unsigned long generation = 0;  // of the install running or last run
    CancelFlag cancel;
    std::vector<std::string> sources;  // of the running install, installed in turn
    size_t source_index = 0; // the one being installed
    uint64_t done = 0;       // its progress
    uint64_t total = 0;
    std::string current;     // the entry being written
};

extern InstallWindow install_window;

// "Install Mod..." in the Manage menu: opens the window for the loaded game,
// into the chosen pack (the global mods when no pack is chosen), for the
// mods folder, with the game's extra folders offered beside it.
void open_install_window();

// The "Into" choice: "" the mods folder, else one of the window's folders
// (install_target_folder): the mods installed next are placed inside their
// own "@NAME" folder. Nothing while an install runs.
void choose_install_window_folder(const std::string& name);

// Closes the window; an install still running is cancelled and leaves
// nothing behind. The folder chosen goes back to the mods folder.
void close_install_window();

// "Browse...": the platform's file dialog for mod archives, starting in the
// folder of the typed path when there is one, else in the user's downloads
// folder (archive_browse_start).
// One archive chosen replaces the path; several become `picked`, which the
// next Install installs in turn (typing a path again drops them). A line
// when no dialog could be shown. Nothing while an install runs.
void browse_for_install_archive();

// "Install": checks the target (a line when the game or pack is gone) and
// starts the install of `picked`, or else `path` (a leading "~/" standing for
// the home folder), off the frame thread. Its lines reach the
// console on the frame thread when it ends; the mod lists are rebuilt then.
// False, after a line, when it could not start. Nothing while one runs.
bool start_install_from_window();

// Starts the install of `sources`, one after another, into the loaded
// game's global mods or its chosen pack (`scope`), for the window's folder
// (`into`: one the game no longer has is refused with a line), off the frame
// thread, each updating another version of it in the set unless the window's
// offer for that source into that set was declined,
// and opens the window, which shows the progress and a Cancel. Each mod's
// lines reach the console on the frame thread as it is placed; the mod lists
// are rebuilt then. A Cancel stops the one running and skips the rest. False,
// after a line, when it could not start: no game or pack, a set that is
// gone, no sources, or an install already running.
bool start_install_of(const std::vector<std::string>& sources, ModScope scope);

// Once a frame, before the window is drawn: finds the update offers again
// when the path, the picked archives, the scope, the selection or the shared
// sets changed since (a new offer chosen, as by default), else keeps them
// and their choices. Reads the set's folder only then.
void find_update_offers();

// The offer's checkbox: chooses or declines the update of offer `index`.
void choose_update_offer(size_t index, bool chosen);

// "Cancel": asks the running install to stop; it leaves nothing behind.
void cancel_install_from_window();
