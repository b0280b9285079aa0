#pragma once
// The model of a mod set that the program's windows and the loader share: the
// entries of a set (the game's global folder or a pack folder) in their load
// order, each on or off; the plan that Play applies (the global set below the
// pack); and the winner index (which entry wins each file that two entries
// provide). Nothing here draws, logs or links SDL: results and problems come
// back as values, so the program's records are only touched by the caller.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Which set of a game: its global set (global_folder_name) or a pack.
enum class ModScope { global, pack };

// What an entry of a set is on disk (a link counts as what it points to).
enum class SetEntryKind { folder, file };

// One mod: one line of an order file, or one entry of a set. The mod windows,
// the Load Order window and the installs all name a mod by this.
struct SetEntry {
    std::string name;                        // exactly as on disk
    SetEntryKind kind = SetEntryKind::folder;
    bool enabled = true;                     // "+NAME" on, "-NAME" off
    bool present = true;                     // false: named by the order file only
};

// One set in load order: the first entry is applied first, the last one wins.
// `entries` holds the entries on disk and, in their places, the order file's
// lines that name nothing on disk (present == false), so that writing the set
// back keeps them. `listed` keeps the order the folder's listing gave, which
// the mod windows show.
struct ModSet {
    std::string folder;                      // the set's folder, no separator at the end
    std::string order_file;                  // its order file
    std::vector<SetEntry> entries;
    std::vector<size_t> listed;              // the present entries (indices) in listing order
    std::vector<std::string> problems;       // lines for the log: what was wrong with the order file
    std::string unlisted_reason;             // why the folder could not be listed (its line is in problems)
};

// The folder name of a set of the game: global_folder_name or `pack`.
const char* set_folder_name(ModScope scope, const std::string& pack);

// Marks entry `entry` of `set` gone from disk (present == false, keeping its
// place, as a line of the order file naming nothing does) and drops it from
// `listed`. False for an index out of range or an entry already gone.
bool drop_set_entry(ModSet& set, size_t entry);

// Takes entry `entry` out of `set` altogether (a mod removed: its order
// file is written without it), the indices in `listed` after it one less.
// False for an index out of range.
bool erase_set_entry(ModSet& set, size_t entry);

// An order file larger than this is ignored (with a problem line).
constexpr size_t max_order_file_bytes = 8 * 1024 * 1024;

// True when `name` can stand on a line of an order file and be read back:
// not empty, not "." or "..", and holding no line break (LF or CR), NUL,
// "/" or "\\". Other names (possible on disk on Linux only) are always on,
// after the others.
bool order_name_is_writable(const std::string& name);

// The order file's text, parsed: lines "+NAME" / "-NAME" in file order
// (present == false, their kind unknown, until merged). The first of two
// lines with the same name counts; a byte-order mark and the CR of CR LF
// line ends are skipped; empty lines are skipped silently; lines of another
// form, lines holding NUL bytes and names that are not writable
// (order_name_is_writable) are dropped. Each kind of problem is noted once in
// `problems` (a phrase, without the file's name). Never throws.
std::vector<SetEntry> parse_order_text(const std::string& text, std::vector<std::string>& problems);

// The text of an order file for `entries` (present or not), one line each,
// "\n" after each; names that are not writable are left out.
std::string order_text(const std::vector<SetEntry>& entries);

// Merges the order file's lines with what is on disk: first the lines in file
// order (those naming nothing on disk kept with present == false, their kind
// unknown; a line counts only once), then the entries on disk the file does
// not name, in byte order, on; last the names that are not writable, always
// on. With no lines at all (no order file, or one without a valid line)
// every entry on disk is on, in byte order, exactly as a set without an order
// file has always been applied.
std::vector<SetEntry> merge_order(const std::vector<SetEntry>& lines, std::vector<SetEntry> on_disk);

// Reads the set `set_folder_name` (global_folder_name or a pack) of `game`:
// lists its folder and reads its order file (missing: the default order,
// byte order, all on; larger than max_order_file_bytes or not a regular
// file: ignored with a problem line). What an install leaves in the folder
// while it runs (is_install_leftover_name: ".installing-ID", ".replaced-ID",
// ".update-ID") is no entry. Never
// throws; a folder that cannot be listed gives no entries and a problem line.
// `expected` (the size of the set this one replaces, which it usually
// equals) sizes the buffers up front, so reading a set again neither regrows
// them nor scatters memory.
ModSet read_mod_set(const std::string& game, const std::string& set_folder_name, size_t expected = 0);

// The same for the set in `folder` (no separator at the end) with the order
// file `order_file`: the loader passes the folder's resolved path. The
// problems are whole lines, naming the file or folder.
ModSet read_mod_set_at(const std::string& folder, const std::string& order_file, size_t expected = 0);

// Writes `set`'s order file atomically (write_file_atomically), creating its
// folder; the whole file is replaced. False with a readable reason in `error`.
bool write_order_file(const ModSet& set, std::string& error);

// Moves the entry at `from` to just before the entry now at `to` (both
// indices into set.entries; `to` == entries.size() moves it to the end; `to`
// == `from` or `from` + 1 changes nothing). Every other entry, present or
// not, keeps its order. False when an index is out of range.
bool move_set_entry(ModSet& set, size_t from, size_t to);

// One entry of the plan for Play, lowest first.
struct PlanEntry {
    bool global = false;                     // from the global set, else the pack
    std::string name;
    SetEntryKind kind = SetEntryKind::folder;
    std::string path;                        // set folder + "/" + name
    bool overwrite = false;                  // the game's writes (DATA/overwrite/GAME/PACK), above all
};

// Whether `entry` plays: present, on, and not a dot-name (".git" and
// ".DS_Store" are never mods).
bool entry_plays(const SetEntry& entry);

// Leaves out of `set` each entry that plays and is a link leading outside
// the set's folder (the game would see, and a staged hard link would keep, a
// file from anywhere), and each folder link onto, into or around another
// folder entry that plays (overlapping layers, which the overlay refuses; on
// Windows the same files twice). Both loaders call it; the lines say what
// was left out.
std::vector<std::string> leave_out_links_outside_set(ModSet& set);

// What Play applies, lowest first: the global set's entries below the pack's,
// each set in its own order, entries that are off or not present left out,
// names starting with a dot skipped.
std::vector<PlanEntry> play_plan(const ModSet& global_set, const ModSet& pack_set);

// The same, with the overwrite folder `overwrite_folder` (DATA/overwrite/
// GAME/PACK: what the game wrote in earlier runs) as the highest layer, an
// entry marked `overwrite` named after the folder's last name, when it is a
// folder. Both loaders lay it above every mod (the Linux overlay as its upper
// folder), and the winner index counts its wins.
std::vector<PlanEntry> play_plan(const ModSet& global_set, const ModSet& pack_set,
                                 const std::string& overwrite_folder);

// What Play applies of the two sets as read, for everyone alike (the Load
// Order window, both loaders): their order files' problems and the links
// that leave their set left out (leave_out_links_outside_set) as `lines`,
// then play_plan with the overwrite folder on top.
std::vector<PlanEntry> plan_for_play(ModSet global_set, ModSet pack_set, const std::string& overwrite_folder,
                                     std::vector<std::string>& lines);

// `plan` with the overwrite folder `overwrite_folder` added on top as
// play_plan does, unless its highest entry already is one.
void add_overwrite_entry(std::vector<PlanEntry>& plan, const std::string& overwrite_folder);

// The overlay takes at most this many lower layers (mods, staging folders and
// the game folder): the loader refuses a plan over it, the program names it.
constexpr size_t max_overlay_layers = 500;

// The overlay's lower layers the plan needs: one per folder entry, one per run
// of consecutive file entries of one set (staged together), and the game
// folder; the overwrite folder is the overlay's upper folder, no lower layer.
// The loader's plan_layers makes exactly this many.
size_t plan_layer_count(const std::vector<PlanEntry>& plan);

// The winner index of a plan: for every relative path that two or more
// entries provide, the entry that wins it and those it hides. A file entry
// provides its own name at the top of the game folder; a folder entry every
// file below it. A file hides a lower folder at the same path (and all below
// it), as a folder hides a lower file; folders above the highest file merge.
// A path that only one entry provides is no claim, and a folder that only one
// entry provides is never listed. Links inside a folder entry count as files
// (the overlay shows them as links). Paths use "/"; with `fold_case`
// (Windows) they compare by the path key with letter case ignored.
struct PathClaim {
    std::string path;                        // as the winner (or the game) spells it
    size_t winner = 0;                       // index into the plan
    std::vector<size_t> losers;              // indices into the plan, highest first
};
struct WinnerIndex {
    std::vector<PathClaim> claims;           // only paths provided more than once, in tree
                                             // order (by name, one folder level at a time:
                                             // "a", "a/x", "a-b/x"; folded with fold_case)
    std::vector<size_t> wins;                // per plan entry: paths it wins against another entry
    std::vector<size_t> losses;              // per plan entry: paths it loses
    std::vector<size_t> replaced;            // per plan entry: the game's own files it replaces
                                             // (count_game_files_replaced, where the caller adds it)
    std::vector<std::string> problems;       // folders that could not be read
};

// Builds the index, listing only the folders that two or more entries share.
// Touches no program record: safe on a thread of its own. `cancelled`, when not null,
// is polled and stops the work early (the result is then incomplete).
WinnerIndex build_winner_index(const std::vector<PlanEntry>& plan, bool fold_case,
                               const std::atomic<bool>* cancelled = nullptr);

// The same, the claims' paths spelled as the game folder `game_folder` (no
// separator at the end) spells them wherever, letter case aside, it holds the
// same name: with `fold_case` (Windows) "data/textures/x.dds" of two mods is
// "Data/Textures/x.dds" when the game has "Data/Textures", as the files land
// there. Without `fold_case` the spellings are the same anyway. The game
// folder is read only where two entries meet, and only for its spelling.
WinnerIndex build_winner_index_for_game(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                                        bool fold_case, const std::atomic<bool>* cancelled = nullptr);

// How many of the game's own files each entry of `plan` replaces: the files
// of the game folder `game_folder` (no separator at the end) at a path where
// the entry provides a file or a folder, and every file of a game folder at
// a path where the entry provides a file, whatever higher entries provide
// there too. Names meet by the path key, letter case ignored with
// `fold_case`; the entries' links count as files where the game sees them
// (links_show_on_this_system) and nothing elsewhere. Reads only the folders
// the game and an entry share, each game folder once; folders that cannot be
// read count nothing. One count per plan entry, all 0 for an empty
// `game_folder`. Touches no program record: safe on a thread of its own;
// `cancelled`, when not null, stops it early (the counts are then short).
// The top-level names of folder entries among `left_out_at_top` (letter case
// aside: the "@NAME" of the extra folders, laid over those instead) count
// nothing here.
std::vector<size_t> count_game_files_replaced(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                                              bool fold_case, const std::atomic<bool>* cancelled = nullptr,
                                              const std::vector<std::string>& left_out_at_top = {});

// The claims entry `entry` wins and those it loses, for the window's details.
std::vector<const PathClaim*> claims_won_by(const WinnerIndex& index, size_t entry);
std::vector<const PathClaim*> claims_lost_by(const WinnerIndex& index, size_t entry);

// "Matches nothing": a folder mod none of whose top-level folders exists in
// the game folder (names compared by the path key: with `fold_case`, the
// rule book's letter case decision, letter case ignored). Loose
// top-level files never count against a mod: a mod of loose files only (an
// empty `mod_top_level`) matches. `mod_top_level` and `game_top_level` are
// the names of the top-level folders on each side.
bool mod_matches_nothing(const std::vector<std::string>& mod_top_level,
                         const std::vector<std::string>& game_top_level, bool fold_case);

// The names of the folders (links followed) directly in `folder`, for
// mod_matches_nothing. Empty with `problem` set when it cannot be listed.
std::vector<std::string> top_level_folders(const std::string& folder, std::string& problem);
