#pragma once
// The folders installs extract into (DATA/installing/ID/), each held by a
// lock file beside it (DATA/installing/ID.lock) for as long as its install
// runs, so that another start of the program never removes the folder of an
// install still running, while a killed install's folder is removed by the
// next start.
#include <string>

#include "platform/platform.h"

struct InstallFolder {
    std::string path;  // DATA/installing/ID, no separator at the end
    std::string lock_path;
    FileLock lock;
};

// Takes a new ID's lock and then creates its empty folder. False with a
// readable reason in `error` (no data directory, a folder that cannot be
// made); nothing is left behind then. Never raises.
bool open_install_folder(InstallFolder& folder, std::string& error);

// Removes the folder with all it still holds, then releases and removes its
// lock file; `folder` is empty afterwards. Nothing for an empty one. A part
// that cannot be removed is left for the next start. Never raises.
void close_install_folder(InstallFolder& folder);

// Start-up: removes each folder and lock file under installs_directory()
// whose lock nobody holds (an install that was killed or failed to clean up),
// with one information line when any went. Folders of installs still running
// in this or another process stay. Never raises.
void remove_install_leftovers();
