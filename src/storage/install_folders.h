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

// A mod is placed before anything is removed: the new mod goes whole into its
// set's folder as placing_folder/NAME (copied there when the install folder
// is on another file system), a mod it replaces is renamed aside into
// replaced_folder/NAME in the same folder, the new one renamed to NAME, and
// only then the old one goes to the trash (under its own name) and the
// emptied folders go. Both are hidden dot-names, never a mod, carrying the
// install's ID, whose lock says whether the install still runs:
// ".installing-ID" and ".replaced-ID".
std::string placing_folder(const InstallFolder& folder);
std::string replaced_folder(const InstallFolder& folder);

// An update places a mod of another name than the one it replaces (a new
// version: RedMenu-1.3 for RedMenu-1.2). Before anything moves, the file
// update_marker (".update-ID" in the set's folder, beside the two folders)
// is written with the old name and the new one, a line each
// (update_marker_text); the old one is renamed aside under its own name and
// the new one placed under its own, and the marker goes last. It tells the
// next start that the old one renamed aside belongs to the new one in place:
// the update is finished then, not undone.
std::string update_marker(const InstallFolder& folder);
std::string update_marker_text(const std::string& old_name, const std::string& new_name);

// Start-up: in every set folder of every game, finishes or undoes what an
// install that no longer runs left in those folders, with one line naming
// the mod each: a new mod whole beside its renamed-aside old one takes the
// name and the old one goes to the trash (finished); an old one renamed
// aside alone gets its name back (undone); a new one not yet in place is
// removed (the install did not happen; the archive is still where it was).
// For an update (update_marker) the old one renamed aside goes to the trash
// once the new one is in place or whole beside it (finished, its remembered
// choices going to the new name), and gets its name back otherwise. A
// marker beside no folder of its install (the update finished but for the
// marker) goes without a line. Never raises.
void finish_interrupted_replaces();
