#pragma once
// One program per data directory: the names under which the running program
// is found, and the message in which a later start hands it the files it was
// opened with. Pure text, no system calls (the hand-over itself is the
// platform layer's: platform_claim_instance).
#include <string>
#include <vector>

// The key of a data directory: 16 lowercase hex digits, the same for the
// same folder in every build and on every system (a 64-bit FNV-1a hash of
// the path's bytes), so that every start of the program finds the others of
// its folder. `data_directory` is the resolved folder (links followed, as
// the caller resolves it); separators at its end do not count.
std::string data_directory_key(const std::string& data_directory);

// The application id of the program of `data_directory`,
// "org.quornhal.Tallowick.d" followed by its key: valid as a D-Bus name (each
// element starts with a letter) and as a Windows object name (no
// backslash).
std::string instance_id_for(const std::string& data_directory);

// The message a later start sends the running program on Windows: the text
// "tallowick-open 1" and a zero byte, then each file (an absolute path in
// UTF-8) followed by a zero byte. No files: the running program only raises
// its window.
std::string hand_over_message(const std::vector<std::string>& files);

// Reads a message hand_over_message made into `files` (emptied first). False,
// with `files` empty, for anything else: another header, an empty file name,
// a last file without its zero byte, a message of more than
// hand_over_message_limit bytes.
bool read_hand_over_message(const std::string& message, std::vector<std::string>& files);

// The longest message read: 1 MiB, far beyond what a file manager passes.
constexpr size_t hand_over_message_limit = 1 << 20;
