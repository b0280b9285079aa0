#pragma once
// The Windows loader's engine: lays a plan's winning files into the game's
// folders for one run and always puts them back. Portable: the file
// operations it needs come from loader/windows/deploy_files.h, so it runs (and is
// tested) on Linux as on Windows.
//
//   DATA/deploy/GAME/journal     the steps of the Play under way in the mods folder
//   DATA/deploy/GAME/listing     the mods folder's entries from before the run
//   DATA/deploy/GAME/backup/     the game's own files a mod replaces there
//   DATA/deploy/GAME/@NAME/      the same three for the extra folder NAME
//   DATA/deploy/GAME/swap        a per-pack folder's swap (@NAME/swap for an
//                                extra one): the pack, the folder, its parent's time
//   DATA/deploy/GAME/lock        the game's lock, held for the whole Play
//
// The game's folders are its game file's (read_deploy_places): the mods
// folder ([folders] Mods, else CWD) and the extra folders, each laid into
// from its own plan (plan_for_folder) with its own journal, listing and
// backup, a folder that holds another before it; the put-back goes the
// other way, so each of the game's writes lands in the innermost folder's
// overwrite folder (DATA/overwrite/GAME/PACK/, + "@NAME/" for an extra
// folder). A folder kept per pack is first swapped: the real folder renamed
// beside itself (FOLDER.tallowick-real), the pack's copy
// (DATA/per-pack/GAME/PACK/NAME, made at the pack's first Play as a checked
// copy of the real folder) renamed into its place, or across volumes copied
// and checked, with a line; after the put-back of every folder the copy
// goes back to the pack's place and the real folder to its own. A game file
// without [folders] has the one folder and the files above, as it always
// had.
//
// THE RECOVERY CONTRACT. A crash, a kill or a power cut may stop a Play at
// any instant; a journal may be stale, damaged or made up. These hold at
// every instant, and the tests name the one each proves:
//
//  1. Write ahead. No step is taken before its record is on the disk: the
//     listing, then the first record (the pack and the game folder) alone,
//     then each batch of records flushed before any of its steps
//     (begin_journal, take_steps, JournalWriter::write_ahead; the put-back's
//     records likewise, PutBack::run).
//  2. Trust nothing told. An undo acts only on the game's own folders, the
//     ones its game file names (read_deploy_places) and the refused-folder
//     checks let through (check_deploy_target), never on a folder a journal
//     names otherwise, nor for a folder the game file no longer names
//     (foreign_journal); a swap's journal names its folder and pack, and
//     the pack's copy and the real folder's aside name are derived, never
//     read (read_swap_record); only with a journal and a listing that are plain
//     files, a listing whole and not empty, every path inside the folder and
//     a pack that is a plain name (read_run_record, check_run_record).
//     Else nothing changes, one line says why and what the user can do, and
//     the journal stays (checked_run).
//  3. Disk first, any number of times. Every undo step looks at the disk
//     before it acts and finds a step already taken done, so an undo cut
//     short is finished by the next one (PutBack::take and its steps).
//  4. Whole or not at all. A copy is written under a temporary name beside
//     its target (part_name), its bytes flushed where one call flushes the
//     volume (deploy_flush_files), its identity recorded and flushed, and
//     only then renamed into place (take_step, place_copies); a move aside
//     or a return across volumes is a copy flushed under a temporary name,
//     renamed, before the original goes (take_step, return_original). A
//     kill leaves the game's file, a whole laid-in file the undo knows, or a
//     temporary file the undo removes.
//  5. Removed only when laid in. A file is taken for the one laid in only by
//     the identity (volume and file ID, with size and time) recorded before
//     it was placed: a link's is the mod file's, a copy's its temporary
//     file's; never by size and time alone (PutBack::undo_laid_in). A
//     journal naming a file of the listing as laid in without having moved
//     it aside is refused at that path.
//  6. The game's writes are never removed. Its new files, and a file it put
//     over a laid-in one, move into DATA/overwrite/GAME/PACK/, new files
//     only with a whole listing to compare against; its own file changed in
//     place stays, with a line (PutBack::look_at_game_folder,
//     keep_replacement, keep_in_overwrite).
//  7. A backup returns only to the path it was taken from, and only when
//     nothing else took that place (PutBack::give_back); one that cannot
//     stays in DATA/deploy/GAME/backup-N/, with a line (PutBack::finish).
//  8. Nothing outside the game's folders, DATA/deploy/GAME/, the pack's
//     overwrite folder and its per-pack copies is touched, but for the real
//     folder of a per-pack folder renamed beside itself (and, across volumes,
//     the copy made beside it under a temporary name). DATA/deploy/GAME/ and backup/ are reached
//     name by name without following a link (reach_deploy_folder,
//     make_plain_folders); journals, listings and backups are opened as
//     plain files only, never through a link and never waiting on a FIFO
//     (deploy_read_regular_file, DeployAppendFile::open).
//  9. The folder as it was: the folders whose entries the Play changed get
//     their times back (PutBack::restore_folder_times), and the parent of a
//     per-pack folder the time it had before the swap (swap_out).
// 10. Only where Play lays in. On Linux Play lays nothing into a game
//     folder, and the program reads no journal (undo_unfinished_plays).
// 11. The real folder of a per-pack folder is never changed: it is only
//     renamed aside and back, whole; the swap's undo looks at the disk alone
//     (the aside, the folder, the pack's copy and the temporary names beside
//     them) and finishes whatever step was cut short, the copy back in the
//     pack's place before the real folder returns (swap_out). What the game
//     wrote there stays in the pack's copy (PutBack's keeps_writes_); a mod's
//     file it changed goes to the overwrite folder as anywhere else.
//
// The states of one Play, and what keeps each:
//   idle        no journal; the folder is the game's. deploy_lay_in refuses
//               while a journal stays.
//   begun       listing flushed, the journal empty or its first record cut
//               short: nothing was taken, the undo removes both
//               (put_back_run).
//   laying in   the first record flushed, steps taken batch by batch, copies
//               placed once recorded (take_steps, take_step, place_copies);
//               a failure puts back at once (undo_after_failure).
//   laid in     the "laid-in" record flushed; the game runs (run_loader).
//               From here a file at a laid-in path that is not the one laid
//               in is the game's write.
//   putting back  undo records flushed batch by batch before their steps
//               (PutBack::run); cut short, the next start goes on
//               (recover_unfinished_deploy, at the loader's start and the
//               program's).
//   done        folder times back, backup/ empty or kept as backup-N, the
//               listing and then the journal removed (PutBack::finish);
//               each folder in turn, the innermost first, then each swap
//               undone and its journal removed (undo_play).
//   refused     a journal that fails 2 stays, nothing changed, until the
//               user acts on its line (checked_run).
#include <functional>
#include <string>
#include <vector>

#include "modset/mod_set.h"   // PlanEntry, play_plan

using DeploySay = std::function<void(const std::string&)>;  // one log line

// Where one Play lays in: DATA/deploy/GAME/ holds journal, backup/, and the
// game folder's listing from before the run.
struct DeployTarget {
    std::string game;          // the game's name (folder under DATA/mods)
    std::string pack;          // the pack's name
    std::string game_folder;   // absolute, the folder the pack is laid into
};

struct DeployOptions {
    bool force_copy = false;   // copy even where a hard link is possible (tests, bench)
    long stop_after_step = -1; // test-only: stop (return deploy_stopped) after journal step N
};

constexpr int deploy_stopped = -2; // what lay_in/put_back return when stop_after_step hit
// (the steps are numbered through the whole Play: lay_in's from 1, then
// put_back's on from the last of them, so one N passed to both stops the
// Play once, at step N; 0 stops once the journal is begun, before any step)

// The plan for Play of `game` with `pack`, read as the program reads it: the
// global set and the pack, each with its order file (read_mod_set), through
// play_plan. Problems with an order file become lines.
std::vector<PlanEntry> read_deploy_plan(const std::string& game, const std::string& pack, const DeploySay& say);

// Checks the game folder may be laid into (not a drive root, the Windows
// folder, the user's profile folder, not holding or inside the data
// directory, writable, entry names Windows can hold). "" or the line that
// says why not.
std::string check_deploy_target(const DeployTarget& target, const std::vector<PlanEntry>& plan);

// Lays `plan` (play_plan of the global set and the pack, lowest first; the
// winner per path case-insensitively; then DATA/overwrite/GAME/PACK/ above it)
// into each of the game's folders (the mods folder, and each extra folder
// its mods' "@NAME" folders reach; a per-pack folder swapped for the pack's
// copy first), journaling each step before taking it. 0, or a
// loader_exit_ status after a line; on failure everything laid so far is put
// back before returning. Refused unless `target.game_folder` is the game's
// own folder (deploy_game_folder). A journal left by an unfinished Play is
// undone first (with the line the program's start-up gives). Copies are
// placed whole (invariant 4). Hard links where the
// mod and the game folder share a volume, copies elsewhere and for .ini,
// .cfg, .json, .xml and .txt files under 1 MB; a game file a mod replaces is
// moved into DATA/deploy/GAME/backup/. Names are compared without regard to
// letter case, spelled as the game folder spells them.
int deploy_lay_in(const DeployTarget& target, const std::vector<PlanEntry>& plan,
                  const DeployOptions& options, const DeploySay& say);

// After the game, for each of the game's folders, the innermost first: moves
// new and changed files into DATA/overwrite/GAME/PACK/ (+ "@NAME/" for an
// extra folder; in a per-pack folder new files stay in the pack's copy),
// removes what was laid in, returns moved-aside files, removes created
// folders that are empty again, gives the folders it touched their times
// back, then deletes the journal; then swaps each per-pack folder back. 0 or
// a status. It acts only on the folders the game file names (invariant 2). A
// file at a laid-in path is the one laid in only when it has the identity
// recorded before it was placed (invariant 5): unchanged (its size and
// time) it is removed; changed, a copy moves into the overwrite folder, and
// a link's change is named in a line (the game changed the mod itself). Any
// other file there is the game's write (a save written anew and renamed
// over the laid-in file): it moves into the overwrite folder too, never
// removed, with a line naming it, and the original it hid returns. (When the
// lay-in itself was cut short the game never ran: such a file stays, with a
// line, and the original it hides stays in DATA/deploy/GAME/backup-N/, with
// a line.) A game's own file changed in place stays, with a line. When a
// step fails the journal is kept, so the next start tries again. Nothing to
// do (no journal): 0.
int deploy_put_back(const DeployTarget& target, const DeployOptions& options, const DeploySay& say);

// With the game's lock already held by the caller: when DATA/deploy/GAME/
// holds journals that pass the checks of invariant 2 (the game's own
// folders from its game file, the refused-folder checks, a plain and whole
// journal and listing), undoes it as put_back would and returns true with
// `pack` set to the pack it was for. False when there was nothing to undo,
// when the journal is not to be trusted (one line says why and what to do;
// nothing is changed), or when the undo could not be finished (after lines
// saying why); the journal then stays for the next start, and
// deploy_lay_in refuses until it is gone.
bool recover_unfinished_deploy(const std::string& game, std::string& pack, const DeploySay& say);

// True when DATA/deploy/GAME/ holds a journal of an unfinished Play: the
// mods folder's, an extra folder's (DATA/deploy/GAME/@NAME/journal) or a
// per-pack folder's swap (swap beside either).
bool deploy_play_unfinished(const std::string& game);

// The game's lock file: DATA/deploy/GAME/lock (the caller locks it through
// platform_try_lock_file and holds it for the whole Play). Its
// folder is created when missing, reached name by name below the data
// directory without following a link; "" without a data directory, for a
// game name that is no plain folder name, or when DATA/deploy or
// DATA/deploy/GAME is no plain folder (a link, say).
std::string deploy_lock_path(const std::string& game);

// The game's own folder, as its game file (DATA/mods/GAME/config.ini, the
// [game] section's CWD, which Play gives the loader) names it, resolved as
// the loader resolves the folder it is given: the only folder a Play of the
// game lays into and the only one its undo acts on. "" with `problem` set
// when the game is gone (no game file), its file is no plain file or names
// no folder, or that folder does not exist.
std::string deploy_game_folder(const std::string& game, std::string& problem);
