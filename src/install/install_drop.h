#pragma once
// Mods that come in from outside the Install Mod window: files or folders
// dropped on the program window, and the files the program was started with
// (a file manager's "Open with"). Both install through the Install Mod
// window's machinery (start_install_of), so they show its progress and
// Cancel and log the same lines. Nothing here draws.
#include <string>
#include <vector>

// Files or folders dropped on the ImGui window named `window_name` (the one
// under the pointer; "" for none): onto "Global Mods" they go into the
// loaded game's global mods; onto "Pack Mods", or anywhere else, into the
// loaded pack. With no pack loaded a line says to load one first and nothing
// starts. False when nothing started (that line, or start_install_of's).
bool install_dropped_files(const std::vector<std::string>& paths, const std::string& window_name);

// The files the program was started with, waiting for a pack to be loaded.
struct OpenedFiles {
    std::vector<std::string> files;  // absolute paths
};
extern OpenedFiles opened_files;

// Start-up with file arguments: keeps them, each made absolute against the
// current directory, and logs the line that says they wait for a pack.
// Nothing for an empty list.
void wait_with_opened_files(const std::vector<std::string>& files);

// Files a later start of the program handed over (absolute paths): they
// join the waiting ones (each once), with a line naming them, and wait for a
// pack as the start's own do; with a pack loaded the offer shows at once.
// Nothing for an empty list.
void take_handed_over_files(const std::vector<std::string>& files);

// True while files wait and a game and pack are loaded: the program offers
// to install them into that pack.
bool opened_files_offered();

// "Install" of the offer: installs the waiting files into the loaded pack;
// they stop waiting once the install has started. False (after a line, and
// the files keep waiting) when it could not start.
bool install_opened_files();

// "Cancel" of the offer: the files stop waiting, with a line.
void dismiss_opened_files();
