#pragma once
#include <string>

#include "storage/paths.h"  // data_directory() and the paths of the layout under it

// settings_file_path(): empty until refresh_settings_path() (start-up) or
// reset_program_state() computes it from the current environment.
extern std::string settings_path;
void refresh_settings_path();

// The process's current directory followed by one separator. Raises
// filesystem_error "current_path()" when it cannot be read.
std::string current_directory();

// Start-up preparation: creates the data directory's "mods" folder when
// missing, removes what interrupted writes left (write_leftovers.h), and
// moves a "fonts" folder found in the working directory into the data
// directory's "fonts" folder, then removes the emptied source tree, unless
// `move_working_fonts` is false (a start with files to install: a file
// manager's "Open with" starts the program in folders that are not its own).
// Links are never followed: a "fonts" that is a link is left alone, and links
// inside it stay in place, as does anything but regular files and folders.
// Raises filesystem_error when the mods folder cannot be made; any problem
// with the fonts (a "fonts" that is no folder, a "fonts" file in the data
// directory, a move that fails) is an error line, and start-up goes on.
void prepare_data_directory(bool move_working_fonts = true);
