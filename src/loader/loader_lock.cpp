/*
 * Maps platform_try_lock_file's result to an exit status: a negative result is a system failure,
 * zero means another holder, positive lets the loader go on.
 */
#include "loader/loader_lock.h"

#include "loader/loader_exit_codes.h"
#include "loader/loader_request.h"

int take_loader_lock(const std::string& path, FileLock& lock, const std::string& busy, const LoaderSay& say)
{
    std::string error;
    const int locked = platform_try_lock_file(path, lock, error);
    if (locked < 0) {
        say("cannot take the lock \"" + path + "\": " + error);
        return loader_exit_system;
    }
    if (locked == 0) {
        say("refused: " + busy);
        return loader_exit_busy;
    }
    return loader_go_on;
}
