#pragma once
// The Windows loader's engine: lays a plan's winning files into the game
// folder for one run and always puts the folder back. Every step is written
// to a journal, flushed, before it is taken, so that a crash, a kill or a
// power cut at any point can be undone by the next start. Portable: the file
// operations it needs come from loader/windows/deploy_files.h, so it runs (and is
// tested) on Linux as on Windows.
//
//   DATA/deploy/GAME/journal     the steps of the Play under way
//   DATA/deploy/GAME/listing     the game folder's files from before the run
//   DATA/deploy/GAME/backup/     the game's own files a mod replaces
//   DATA/deploy/GAME/lock        the game's lock, held for the whole Play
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
// into the game folder, journaling each step before taking it. 0, or a
// loader_exit_ status after a line; on failure everything laid so far is put
// back before returning. A journal left by an unfinished Play is undone
// first (with the line the program's start-up gives). Hard links where the
// mod and the game folder share a volume, copies elsewhere and for .ini,
// .cfg, .json, .xml and .txt files under 1 MB; a game file a mod replaces is
// moved into DATA/deploy/GAME/backup/. Names are compared without regard to
// letter case, spelled as the game folder spells them.
int deploy_lay_in(const DeployTarget& target, const std::vector<PlanEntry>& plan,
                  const DeployOptions& options, const DeploySay& say);

// After the game: moves new and changed files into DATA/overwrite/GAME/PACK/,
// removes what was laid in, returns moved-aside files, removes created
// folders that are empty again, then deletes the journal. 0 or a status.
// Before it removes a laid-in file it checks the file is the one laid in:
// one with the mod file's size and time is; one whose size or time changed
// is when its file ID is the mod file's (a link) or the copy's (recorded once
// the copy was made), and is then a change of the game's (a copy moves into
// the overwrite folder; a link's change is named in a line, since the game
// changed the mod itself). Any other file there is the game's write (a save
// written anew and renamed over the laid-in file): it moves into the
// overwrite folder too, never removed, with a line naming it, and the
// original it hid returns. (When the lay-in itself was cut short the game
// never ran: such a file stays, with a line, and the original it hides stays
// in DATA/deploy/GAME/backup-N/, with a line.) A game's own file changed in
// place stays, with a line. When a step fails the journal is kept, so the
// next start tries again. Nothing to do (no journal): 0.
int deploy_put_back(const DeployTarget& target, const DeployOptions& options, const DeploySay& say);

// With the game's lock already held by the caller: when DATA/deploy/GAME/
// holds a journal, undoes it (as put_back would, checking each file is the
// one laid in before removing it, and keeping the game's writes in the
// overwrite folder) and returns true with `pack` set to the
// pack it was for. False when there was nothing to undo, or when the undo
// could not be finished (after lines saying why; the journal then stays for
// the next start, and deploy_lay_in refuses until it is gone).
bool recover_unfinished_deploy(const std::string& game, std::string& pack, const DeploySay& say);

// The game's lock file: DATA/deploy/GAME/lock (the caller locks it through
// platform_try_lock_file and holds it for the whole Play). Its
// folder is created when missing; "" without a data directory.
std::string deploy_lock_path(const std::string& game);
