#pragma once
// The lists follow the disk: the game list (the games folder), the Load Pack
// list (the loaded game's folder), the mod windows and the Load Order window
// (the chosen pack's two set folders and the game's order files), whatever
// changed them: another program, the command line, the trash. The folders
// are watched off the frame thread (platform_watch_folders); each burst of
// changes becomes one refresh on the frame thread, which reads again only
// what the burst touched and tells no window when it reads as it was. While
// nothing changes nothing runs: the watch's thread sleeps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a watched folder stands for, as bits of a burst's mask.
enum DiskFolder : uint32_t {
    games_folder = 1,   // DATA/mods: the game list
    game_folder = 2,    // DATA/mods/GAME: the Load Pack list
    set_folders = 4,    // the set folders and the order files: the mods
};

// Switches following on (the program at start-up, tests that follow): from
// the next follow_disk_folders on, the selection's folders are watched.
void start_following_disk();

// Stops the watch and waits for its thread; a burst it already handed over
// is dropped (shutdown; a reset of the program state does it too).
void stop_following_disk();

// Lets go of the folders watched until the next follow_disk_folders watches
// them again: Windows refuses to move a folder above a watched one, so
// Delete Game calls this first.
void let_go_of_followed_folders();

// Once a frame: when the selection names other folders (another game
// loaded, another pack chosen), watches those instead. A watch that cannot
// be made is one line, and "Mods" still reads the disk. Nothing while
// following is off.
void follow_disk_folders();

// The folders followed for the current selection, each with its DiskFolder:
// the games folder; with a loaded game its folder; with a chosen pack too
// the global set's folder, the pack's and the game's order files' folder.
// No separator at the end.
std::vector<std::pair<std::string, DiskFolder>> followed_folders();

// One burst's refresh, on the frame thread, for the DiskFolder bits of
// `changed`: the game list listed again; the Load Pack list; the shared
// sets read again when they are the selection's (reread_changed_chosen_sets).
void take_disk_changes(uint32_t changed);
