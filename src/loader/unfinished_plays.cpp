/*
 * Finds and undoes Plays that a crash or a kill left unfinished, in one of two ways that
 * deploy_plays_lay_in chooses. Where Play lays packs in, it lists the games whose deploy folder
 * holds a journal. For each one it tries the game's lock without waiting and hands the journal to
 * recover_unfinished_deploy. Elsewhere it walks the games under the overwrite folder and, under
 * each pack's own lock, moves back the writes that pack left aside. A lock held by another process
 * means a live Play, so that game or pack is left alone, and the outcomes become log lines.
 */
#include "loader/unfinished_plays.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "common/format_text.h"
#include "loader/windows/deploy.h"
#include "loader/windows/deploy_files.h"
#include "loader/writes_set_aside.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace {

// The games whose DATA/deploy/GAME/ holds a journal (of any of its folders).
std::vector<std::string> games_with_journal()
{
    const std::string deploy = data_directory() + "deploy";
    std::vector<std::string> games;
    // A data directory with no deploy folder yet gives an empty list instead of an error from
    // listing a missing folder.
    if (!path_exists(deploy))
        return games;
    for (const std::string& game : list_directories(deploy, std::string()))
        if (deploy_play_unfinished(game))
            games.push_back(game);
    return games;
}

// False when a Play of `game` is running (its journal is live).
bool undo_unfinished_play(const std::string& game)
{
    // deploy_lock_path gives "" for a name that is no plain folder name, for a missing data
    // directory, or when a deploy folder is no plain folder. Returning true then means "not
    // running", so the caller logs no "still running" line on top of this error.
    const std::string lock_path = deploy_lock_path(game);
    if (lock_path.empty()) {
        log_error(format_text("Could not check the unfinished Play of %s: its folder \"%s\" is no plain folder "
                              "(a link?); nothing was changed.",
                              game.c_str(), path_for_line(deploy_path(game, "")).c_str()));
        return true;
    }
    FileLock lock;
    std::string error;
    // As used here, a negative result is a failure with `error` set, 0 means another process holds
    // the lock, and a positive result means this process now holds it.
    const int locked = platform_try_lock_file(lock_path, lock, error);
    if (locked < 0) {
        log_error(format_text("Could not check the unfinished Play of %s: the lock %s: %s", game.c_str(),
                              path_for_line(lock_path).c_str(), error.c_str()));
        return true;
    }
    if (locked == 0)
        return false;  // a Play of this game is running: its journal is live
    // Set by recover_unfinished_deploy; it is read only when that call returns true.
    std::string pack;
    try {
        if (recover_unfinished_deploy(game, pack, [](const std::string& line) { log_info(line); }))
            log_info(format_text("An unfinished Play of %s with %s was undone.", game.c_str(), pack.c_str()));
    } catch (const std::exception& failure) {
        log_error(format_text("Could not undo the unfinished Play of %s: %s", game.c_str(),
                              failure_reason(failure).c_str()));
    }
    // Reached on success, on a refused journal and after a caught exception alike, so the lock is
    // never kept past this call.
    platform_unlock_file(lock);
    // True even when the undo failed or was refused: only a lock held elsewhere gives false.
    return true;
}

// What the writes set aside of `game` came to.
struct AsideResult {
    size_t back = 0;      // packs whose writes are all back
    size_t running = 0;   // packs whose Play still runs
};

// Moves back, for each pack of `game`, the writes a Linux Play cut short left
// aside, under the pack's lock (a pack whose Play still runs is left alone).
AsideResult put_back_writes_set_aside(const std::string& game)
{
    AsideResult result;
    for (const std::string& pack : packs_with_writes_set_aside(game)) {
        const std::string place = extra_folders_place(game, pack);
        // The pack's lock lives in the game's overwrite folder under a dotted name: pack "main"
        // gives overwrite_path(game, ".main.lock").
        const std::string lock_path = overwrite_path(game, "." + pack + ".lock");
        // Three places are checked in turn: the aside folder, the pack's overwrite folder and its
        // lock file. The first link found ends the search, and the pack is skipped before its lock
        // is taken, so nothing is opened or moved through a link.
        std::string link = link_in_data_directory(place + "/aside");
        if (link.empty())
            link = link_in_data_directory(overwrite_path(game, pack));
        if (link.empty())
            link = link_in_data_directory(lock_path);
        if (!link.empty()) {
            log_error(format_text("Could not move back the writes a Play of %s with %s left aside: %s; nothing was "
                                  "changed.",
                                  game.c_str(), pack.c_str(), link.c_str()));
            continue;
        }
        FileLock lock;
        std::string error;
        const int locked = platform_try_lock_file(lock_path, lock, error);
        if (locked < 0) {
            log_error(format_text("Could not move back the writes a Play of %s with %s left aside: the lock %s: %s",
                                  game.c_str(), pack.c_str(), path_for_line(lock_path).c_str(), error.c_str()));
            continue;
        }
        // Not logged here: put_back_now turns this count into its line, and start-up ignores it.
        if (locked == 0) {
            ++result.running;
            continue;
        }
        // Stays false when the move throws, so the caught error is followed by the "not all back"
        // line.
        bool all_back = false;
        try {
            all_back = move_writes_set_aside_back(place, overwrite_path(game, pack),
                                                  [](const std::string& line) { log_info(line); });
        } catch (const std::exception& failure) {
            log_error(format_text("Could not move back the writes a Play of %s with %s left aside: %s", game.c_str(),
                                  pack.c_str(), failure_reason(failure).c_str()));
        }
        platform_unlock_file(lock);
        if (all_back) {
            ++result.back;
            log_info(format_text("An unfinished Play of %s with %s was undone.", game.c_str(), pack.c_str()));
        } else {
            log_error(format_text("The writes a Play of %s with %s cut short left aside are not all back (see "
                                  "above).",
                                  game.c_str(), pack.c_str()));
        }
    }
    return result;
}

// The games with an overwrite folder.
std::vector<std::string> games_with_overwrite()
{
    const std::string overwrite = data_directory() + "overwrite";
    if (!path_exists(overwrite))
        return {};
    return list_directories(overwrite, std::string());
}

}  // namespace

void put_back_now(const std::string& game)
{
    if (deploy_plays_lay_in()) {
        put_back_laid_in_play_now(game);
        return;
    }
    AsideResult result;
    try {
        result = put_back_writes_set_aside(game);
    } catch (const std::exception& failure) {
        log_error(format_text("Could not look for an unfinished Play of %s: %s", game.c_str(),
                              failure_reason(failure).c_str()));
        return;
    }
    // A running pack takes precedence over any that were moved back. The "nothing to put back"
    // line is given only when no pack was counted as back and none is running.
    if (result.running > 0)
        log_error(format_text("A Play of %s is still running: its loader moves the writes it set aside back when "
                              "the game ends.",
                              game.c_str()));
    else if (result.back == 0)
        log_info(format_text("No unfinished Play of %s to put back: Play lays nothing into the game folder on "
                             "this system.",
                             game.c_str()));
}

void put_back_laid_in_play_now(const std::string& game)
{
    bool unfinished = false;
    try {
        const std::vector<std::string> games = games_with_journal();
        // An exact string match against the names listed under the deploy folder.
        unfinished = std::find(games.begin(), games.end(), game) != games.end();
    } catch (const std::exception& failure) {
        log_error(format_text("Could not look for an unfinished Play of %s: %s", game.c_str(),
                              failure_reason(failure).c_str()));
        return;
    }
    if (!unfinished)
        log_info(format_text("No unfinished Play of %s to put back: its game folder is as the game left it.",
                             game.c_str()));
    else if (!undo_unfinished_play(game))
        log_error(format_text("A Play of %s is still running: its loader puts the game folder back when the "
                              "game ends.",
                              game.c_str()));
}

void undo_unfinished_plays()
{
    if (deploy_plays_lay_in()) {
        undo_unfinished_laid_in_plays();
        return;
    }
    try {
        // The counts are dropped at start-up, so a pack whose Play still runs is passed over
        // without a line. An exception stops the walk for the games not yet reached.
        for (const std::string& game : games_with_overwrite())
            put_back_writes_set_aside(game);
    } catch (const std::exception& failure) {
        log_error(format_text("Could not look for unfinished Plays: %s", failure_reason(failure).c_str()));
    }
}

void undo_unfinished_laid_in_plays()
{
    std::vector<std::string> games;
    try {
        games = games_with_journal();
    } catch (const std::exception& failure) {
        log_error(format_text("Could not look for unfinished Plays: %s", failure_reason(failure).c_str()));
        return;
    }
    // Each game is undone on its own: a live or failed one does not stop the rest, and its lines
    // are logged inside.
    for (const std::string& game : games)
        undo_unfinished_play(game);
}
