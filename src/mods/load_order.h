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

// Which of the two sets an entry belongs to.
enum class LoadOrderSet { global, pack };

// One row of the list: a present entry of a set that the filter lets through.
struct LoadOrderRow {
    LoadOrderSet set = LoadOrderSet::global;
    size_t entry = 0;       // index into that set's entries
    size_t position = 0;    // 1-based, across both sets as Play applies them (filter or not)
    bool marked = false;    // the index names it: wins and losses below count
    size_t wins = 0;
    size_t losses = 0;
    std::string version;    // from the mod's installer (info.xml), when it had one
};

// The entry the user selected, by name (moves keep it selected).
struct LoadOrderSelection {
    bool any = false;
    LoadOrderSet set = LoadOrderSet::global;
    std::string name;
};

// The window's state. Sets, rows and index always belong to `game` and
// `pack`; a result of indexing is taken only while `generation` is still the
// one it was started for.
struct LoadOrderWindow {
    bool open = false;
    std::string game;
    std::string pack;
    ModSet global_set;
    ModSet pack_set;
    size_t layer_count = 0;                  // plan_layer_count of what Play would apply now
    std::vector<LoadOrderRow> rows;          // global set first, then the pack
    char filter[128] = {};                   // a name filter; moving is off while it holds text
    unsigned long generation = 0;            // of the index awaited or shown
    bool indexing = false;
    CancelFlag indexing_cancel;              // of the indexing in progress
    std::vector<PlanEntry> indexed_plan;     // the plan `index` was built from
    WinnerIndex index;
    LoadOrderSelection selected;
    std::vector<std::string> selected_wins;   // "PATH  over NAME, NAME" per file the selection wins
    std::vector<std::string> selected_losses; // "PATH  to NAME" per file it loses
};

extern LoadOrderWindow load_order_window;

// "Load Order..." in the Manage menu: opens the window for the loaded game and
// chosen pack, reading both sets and starting the index (nothing without a
// game and a pack).
void open_load_order_window();

// The window's close button: stops any indexing and drops the sets.
void close_load_order_window();

// "Refresh", and opening: reads both sets again (logging what was wrong with
// an order file), rebuilds the rows and starts a new index under a new
// generation; an older index still running is stopped and its result ignored.
void refresh_load_order();

// Keeps the window on the current selection, once per frame: a window open
// for another game or pack reads the sets of the new ones, or closes when no
// pack is chosen any more (a deleted game or pack).
void follow_load_order_selection();

// The checkbox of entry `entry` of `set`: turns it on or off and writes the
// order file. False (nothing changed) for an index out of range, an entry
// not on disk, and one the order file cannot name (order_name_is_writable);
// the moves below refuse those too, as the entry moved or passed.
bool toggle_load_order_entry(LoadOrderSet set, size_t entry);

// The up and down buttons: swaps the entry with the present entry above or
// below it and writes the order file. False (nothing changed) at either end,
// for an index out of range, and while the filter holds text.
bool move_load_order_entry_up(LoadOrderSet set, size_t entry);
bool move_load_order_entry_down(LoadOrderSet set, size_t entry);

// A drag from entry `from` dropped on entry `onto` of the same set: `from`
// takes the place of `onto` (the entries between shift by one) and the order
// file is written. False (nothing changed) for equal or out-of-range indices
// and while the filter holds text.
bool drag_load_order_entry(LoadOrderSet set, size_t from, size_t onto);

// A click on a row: selects the entry and lists the files it wins and loses.
void select_load_order_entry(LoadOrderSet set, size_t entry);

// The filter box: keeps the rows whose names hold `text` (ASCII letters
// without regard to case).
void set_load_order_filter(const std::string& text);

// True while moving is off (the filter holds text).
bool load_order_moves_locked();

// A finished index for `generation`, on the frame thread: taken when the
// window still waits for that generation, else dropped.
void deliver_winner_index(unsigned long generation, std::shared_ptr<WinnerIndex> index, std::vector<PlanEntry> plan);

// The window's copy of `set`.
ModSet& load_order_set(LoadOrderSet set);

// "NAME" for a pack entry of the indexed plan, "NAME (global)" for one of the
// global set.
std::string load_order_plan_name(size_t plan_entry);
