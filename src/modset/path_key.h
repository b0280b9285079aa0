#pragma once
// The path key of the rule book: the one form under which two spellings of a
// path meet, for the Load Order window, both loaders and the installs. With
// letter case ignored (Windows always; Linux for a Windows game, see
// letter_case.h) it is Unicode's simple case folding, as Windows and Wine
// compare file names: "Ä" and "ä" meet, ASCII letters meet, "ß" stays "ß"
// (no full foldings), no locale's rules (no Turkish dotless i).
#include <cstdint>
#include <string>

// The simple case folding of one code point (itself when it has none).
uint32_t fold_code_point(uint32_t code_point);

// `text` (UTF-8) with each character case folded; bytes that are not valid
// UTF-8 (a lone continuation byte, an overlong or cut-off sequence, a
// surrogate) stay as they are, so any name has a key.
std::string fold_letter_case(const std::string& text);

// The key of `path`. With `fold_case` (Windows' rules) "\\" reads as "/" and
// the text is folded (fold_letter_case); without it the path is its own key
// (on Linux "\\" is a letter of a name). Two paths name one file when their
// keys are equal.
std::string path_key(const std::string& path, bool fold_case);
