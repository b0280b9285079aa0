#pragma once
// The Load Order window's record and its actions: both sets of the loaded
// game and chosen pack in the order Play applies them, each entry on or off,
// moved by the user; the winner index built off the frame thread; the entry
// the user selected and the files it wins and loses. Every change is written
// to the set's order file at once. Nothing here draws (load_order_view.cpp
// does); tests call the actions directly.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/background_work.h"
#include "modset/mod_set.h"

// One row of the list: a present entry of a set that the filter lets through.
struct LoadOrderRow {
    ModScope set = ModScope::global;
    size_t entry = 0;       // index into that set's entries
    size_t position = 0;    // 1-based, across both sets as Play applies them (filter or not)
    bool marked = false;    // the index names it: wins and losses below count
    size_t wins = 0;
    size_t losses = 0;
    size_t replaced = 0;    // the game's own files it replaces (count_game_files_replaced)
    std::string version;    // from the mod's installer (info.xml), when it had one
};

// The entry the user selected, by name (moves keep it selected), or the
// overwrite folder.
struct LoadOrderSelection {
    bool any = false;
    bool overwrite = false;
    ModScope set = ModScope::global;
    std::string name;
};

// The window's state. It shows the shared sets (mods/chosen_sets.h); rows and
// index always belong to `game` and `pack`, the selection those sets were
// read for; a result of indexing is taken only while `generation` is still
// the one it was started for.
struct LoadOrderWindow {
    bool open = false;
    std::string game;
    std::string pack;
    size_t layer_count = 0;                  // plan_layer_count of what Play would apply now
    std::vector<LoadOrderRow> rows;          // global set first, then the pack
    LoadOrderRow overwrite_row;              // after them, whatever the filter: the pack's overwrite
                                             // folder, the game's own writes over everything (never
                                             // moved or switched off; `set` and `entry` mean nothing)
    char filter[128] = {};                   // a name filter; moving is off while it holds text
    unsigned long generation = 0;            // of the index awaited or shown
    bool indexing = false;
    CancelFlag indexing_cancel;              // of the indexing in progress
    std::vector<PlanEntry> indexed_plan;     // the plan `index` was built from
    WinnerIndex index;
    LoadOrderSelection selected;
    std::vector<std::string> selected_wins;   // "PATH  over NAME, NAME" per file the selection wins
    std::vector<std::string> selected_losses; // "PATH  to NAME" per file it loses
    bool naming_overwrite_mod = false;        // "Make a mod of it" asks for the new mod's name
    char overwrite_mod_name[32] = {};         // as typed (New Pack's field size)
};

extern LoadOrderWindow load_order_window;

// "Load Order..." in the Manage menu: opens the window for the loaded game and
// chosen pack, reading both sets and starting the index (nothing without a
// game and a pack).
void open_load_order_window();

// The window's close button: stops any indexing and drops the rows and the
// index (the shared sets stay).
void close_load_order_window();

// "Refresh", and opening: reads both shared sets again (refresh_chosen_sets,
// logging what was wrong with an order file), which rebuilds the rows and
// starts a new index (load_order_sets_changed).
void refresh_load_order();

// Whenever the shared sets changed (an install, a mod window's "X", "Mods",
// a change made here): counts the layers, rebuilds the rows and starts a new
// index under a new generation; an older index still running is stopped and
// its result ignored. Nothing while the window is closed.
void load_order_sets_changed();

// Stops the indexing in progress, before a folder it may be reading moves
// (Windows moves no folder with anything inside it open); the next change
// of the sets starts a new one.
void stop_load_order_indexing();

// Keeps the window on the current selection, once per frame: a window open
// for another game or pack reads the sets of the new ones, or closes (and the
// shared sets are emptied) when no pack is chosen any more (a deleted game or
// pack).
void follow_load_order_selection();

// The checkbox of entry `entry` of `set`: turns it on or off and writes the
// order file. False (nothing changed) for an index out of range, an entry
// not on disk, and one the order file cannot name (order_name_is_writable);
// the moves below refuse those too, as the entry moved or passed.
bool toggle_load_order_entry(ModScope set, size_t entry);

// The up and down buttons: swaps the entry with the present entry above or
// below it and writes the order file. False (nothing changed) at either end,
// for an index out of range, and while the filter holds text.
bool move_load_order_entry_up(ModScope set, size_t entry);
bool move_load_order_entry_down(ModScope set, size_t entry);

// A drag from entry `from` dropped on entry `onto` of the same set: `from`
// takes the place of `onto` (the entries between shift by one) and the order
// file is written. False (nothing changed) for equal or out-of-range indices
// and while the filter holds text.
bool drag_load_order_entry(ModScope set, size_t from, size_t onto);

// A click on a row: selects the entry and lists the files it wins and loses.
void select_load_order_entry(ModScope set, size_t entry);

// A click on the overwrite folder's row: selects it and lists the files it
// wins.
void select_load_order_overwrite();

// "Remove" below the list: the selected entry (not the overwrite folder)
// goes to the trash, folder and all, as a mod window's "X" sends it
// (remove_set_entry, mods/remove_mod.h), and nothing is selected any more.
// False (nothing changed) without a selected entry on disk, or when the
// removal was refused.
bool remove_selected_load_order_entry();

// "Make a mod of it" on the overwrite row: asks for the new mod's name (an
// empty field). Nothing while the window is closed.
void ask_overwrite_mod_name();

// The name dialog's "Close": closes it, the field emptied.
void close_overwrite_mod_name();

// The name dialog's "Finish": makes the mod of the overwrite folder with the
// typed name (make_mod_of_overwrite); the dialog closes once it is made and
// stays, with the refusal's line, otherwise.
bool finish_overwrite_mod();

// The filter box: keeps the rows whose names hold `text` (ASCII letters
// without regard to case).
void set_load_order_filter(const std::string& text);

// True while moving is off (the filter holds text).
bool load_order_moves_locked();

// A finished index for `generation`, on the frame thread: taken when the
// window still waits for that generation, else dropped.
void deliver_winner_index(unsigned long generation, std::shared_ptr<WinnerIndex> index, std::vector<PlanEntry> plan);

// The shared set `set` the window shows (chosen_set).
ModSet& load_order_set(ModScope set);

// "NAME" for a pack entry of the indexed plan, "NAME (global)" for one of the
// global set, "the overwrite folder" for the overwrite folder.
std::string load_order_plan_name(size_t plan_entry);
