#pragma once

// The File menu's actions. Each is safe to call in any state: refused or
// failed actions log an error and leave the records as they were. None raises.

// "Open Directory": opens the data directory in the file explorer. Whether
// the explorer could be started is not reported.
void open_data_directory();

// "Open %s On Startup": writes the loaded game's name as default_game. Does
// nothing while no game is loaded.
void make_loaded_game_default();

// "Delete %s": moves the loaded game's folder with everything in it to the
// trash (removes it where the trash refuses), hides
// the mod windows, drops the game from game_list and empties the selection.
// When the folder cannot be removed completely, logs the error and keeps the
// game listed and loaded, with its packs listed again from what is left.
void delete_loaded_game();
