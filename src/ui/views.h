#pragma once
#include <string>
#include <vector>

// Every per-frame drawing function of the interface. Each is called between
// ImGui::NewFrame and ImGui::Render, draws in immediate mode from the
// program-wide records and runs the action of a click in the same frame.

// The main window filling the program window, its menu bar and console, then
// the free-standing windows (New Game, New Pack, mod windows, Load Order), in
// that order.
void draw_main_window();


// The menu bar: File, Packs (with a game), Mods and Play (with a pack too),
// then Manage (with a game).
void draw_main_menu_bar();

// The console panel at the bottom of the main window.
void draw_console();

// The File menu and its items.
void draw_file_menu();
void draw_delete_game_item();

// The Load Game submenu (empty name) or the default game load (a name).
void load_game(const std::string& name);

// The New Game wizard, drawn while show_new_game is set.
void draw_new_game_window();

// The Game window (the loaded game's executable and folder), drawn while
// game_window.open is set, and the Manage menu's "Game..." item that opens it.
void draw_game_window();
void draw_game_item();

// The New Pack window, the Load Pack submenu and the pack's Delete item.
void draw_new_pack_window();
void draw_load_pack_menu();
void draw_delete_pack_item();

// The Global Mods and Pack Mods windows, drawn while show_mod_windows is set.
void draw_mod_windows();

// The Manage menu after "Play", shown while a game is loaded, and its items:
// "Load Order..." (enabled with a pack), which opens the Load Order window.
void draw_manage_menu();
void draw_load_order_item();

// The Load Order window, drawn while it is open.
void draw_load_order_window();

// "Install Mod..." in the Manage menu and the Install Mod window, drawn
// while it is open.
void draw_install_mod_item();
void draw_install_window();

// "Put Back Now" in the Manage menu: put_back_now for the loaded game.
void draw_put_back_item();

// Files or folders dropped on the program window with the pointer at (x, y)
// (window coordinates): the ImGui window drawn there in the last frame
// decides where they go (install_dropped_files). False when nothing started.
bool drop_files_at(const std::vector<std::string>& paths, float x, float y);

// The window that offers to install the files the program was started with,
// drawn while they wait and a pack is loaded: "Install" and "Cancel".
void draw_opened_files_window();
