/*
 * Turns a loader's exit status into a hint that ends its ending line. Each known loader status
 * gets fixed text and any other status gets an empty string, so the caller can append the result
 * either way.
 */
#include "mods/loader_advice.h"

#include "loader/loader_exit_codes.h"
#include "mods/running_plays.h"

std::string loader_ending_advice(const std::string& game, std::int64_t status)
{
    switch (status) {
    case loader_exit_usage:
        return "; turn some of the pack's mods off in Manage > \"Load Order...\" and press Play again";
    case loader_exit_refused:
        return "; the loader's line above says which, and Manage > \"Game...\" sets the game's executable "
               "and folder";
    case loader_exit_unavailable:
        return "; turn on user namespaces (the README's \"Turning on user namespaces\" says how) and press "
               "Play again";
    case loader_exit_system:
        return "; the loader's lines above say what failed";
    case loader_exit_busy:
        // A busy status has two texts: Wine games add the wineserver cause ahead of the plain
        // "press Play again" advice, which every other game gets alone.
        if (game_runs_through_wine(game))
            return "; or, for this Windows game, a wineserver outside the loader holds its Wine prefix: the "
                   "loader's line above says which, and how to end it";
        return "; press Play again once it has ended";
    case loader_exit_not_started:
        return "; check the game's executable in Manage > \"Game...\"";
    default:
        return std::string();
    }
}
