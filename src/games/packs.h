#pragma once
#include <string>

// "Finish##pack": logs the pack folder as a WARNING line, then refuses an
// empty name, a missing game, a name that is not a plain folder name or holds
// "##", an existing folder and a game folder that is gone, each with an error
// line, leaving the window open; otherwise creates the folder, chooses the pack (recorded as the
// game's current pack), appends it to selection.packs, logs,
// hides the mod windows and clears the window. Returns true when the pack was
// created. Never raises.
bool finish_new_pack();

// "Close##pack": hides the New Pack window and empties its name field.
void close_new_pack_window();

// A pack picked in Load Pack: chooses it, hides the mod windows, logs
// "Pack %s loaded!" and records it as the game's current pack
// (modset/current_pack.h; a failure to record it is a line). New Pack's
// Finish records the pack it creates so too.
void pick_pack(const std::string& name);

// Start-up, after the default game is loaded: chooses its current pack and
// logs "Pack %s loaded!". Nothing recorded: nothing happens; a recorded pack
// that is no longer among the game's packs, or a file that cannot be read:
// one error line, and no pack. Never raises.
void load_current_pack();

// "Delete %s" in the Packs menu: moves the chosen pack's folder with all it
// holds to the trash (removes it where the trash refuses), hides the mod windows, drops it from selection.packs and empties
// pack_name. When the folder cannot be removed completely, logs the error and
// keeps the pack. Without a loaded game and a chosen pack it removes nothing.
// Never raises.
void delete_chosen_pack();
