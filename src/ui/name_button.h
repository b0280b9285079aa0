#pragma once
#include <string>

// Buttons whose label is built from a folder name. ImGui reads "##" in a
// label as the start of a hidden part and "###" as the start of the item's
// identity, so a folder named "Skyrim##backup" would show as "Skyrim" (and
// share that label's look), and "A###z" and "B###z" would share one identity.

// A button that shows `text` whole. A text without "##" is an ordinary
// ImGui::Button(text). Otherwise the button looks the same, takes its
// identity from every byte of `text`, and carries the label "##" + text
// (what the interface tests look it up by). Returns true when clicked.
bool whole_text_button(const std::string& text);

// Pushes an identity made of every byte of `name` (pair with ImGui::PopID),
// so that labels built from the name below it cannot collide with those of
// another name through a "###" inside either.
void push_name_id(const std::string& name);

// Draws `text` whole as the current window's title (its label then shows
// nothing, "###ID"): ImGui's title bar ends a label at "##", which would cut
// a game's name holding it.
void draw_whole_window_title(const std::string& text);

