#pragma once
#include <string>

// "Finish##pack": logs the pack folder as a WARNING line, then refuses an
// empty name, a name that is not a plain folder name, a missing game and an
// existing folder, each with an error line; otherwise creates the folder,
// chooses the pack, appends it to selection.packs, logs, hides the mod windows
// and clears the window. Returns true when the pack was created.
bool finish_new_pack();

// "Close##pack": hides the New Pack window and empties its name field.
void close_new_pack_window();

// A pack picked in Load Pack: chooses it, hides the mod windows and logs
// "Pack %s loaded!".
void pick_pack(const std::string& name);

// "Delete %s" in the Packs menu: removes the chosen pack's folder with all it
// holds, hides the mod windows, drops it from selection.packs and empties
// pack_name. When the folder cannot be removed completely, logs the error and
// keeps the pack.
void delete_chosen_pack();
