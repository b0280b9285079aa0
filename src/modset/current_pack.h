#pragma once
// The current pack of a game: the pack last loaded for it in the program,
// kept in a file of its own (storage/paths.h: current_pack_path), so that
// the loader started by a launcher without --modpack uses it. The file holds
// the pack's name and one line break.
#include <string>

enum class CurrentPackRead { none, read, refused };

// Reads game `game`'s current pack into `pack`: none when nothing is
// recorded (or there is no data directory); refused, with a reason in
// `error`, when the file cannot be read, is not a regular file or holds
// more than one name; read otherwise (the name as written, not checked
// here). Never raises.
CurrentPackRead read_current_pack(const std::string& game, std::string& pack, std::string& error);

// Records `pack` as game `game`'s current pack, replacing the file whole
// (its folder made when missing). False with a reason in `error`. Never
// raises.
bool write_current_pack(const std::string& game, const std::string& pack, std::string& error);
