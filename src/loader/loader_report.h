#pragma once
// How the program hears the loader it starts, and how the game keeps out of
// it. The program starts the loader with its standard error a pipe that the
// program reads line by line into its console. So that the game (which the
// loader starts and which may outlive the program) never writes into that
// pipe, the program also hands the loader its own standard error on another
// descriptor and names that descriptor's number in the loader's environment
// under game_stderr_variable. A loader that knows the contract keeps the pipe
// for its own lines and gives the game the program's standard error; a loader
// that does not simply writes everything to the pipe, which still works.

// The environment variable naming the descriptor that holds the program's
// own standard error (a decimal number, 3 or more). POSIX only.
constexpr const char* game_stderr_variable = "TALLOWICK_GAME_STDERR_FD";

// The loader's side, called first thing in its main: a lost reader (the
// program ended) makes the loader's writes fail instead of ending it (SIGPIPE
// is caught, not ignored, so the game starts with the default action). When
// game_stderr_variable names an open descriptor, the loader's `stderr` stream
// moves to a close-on-exec copy of the pipe, descriptor 2 becomes the
// program's standard error (inherited by everything the loader executes), and
// the variable is removed from the environment. Anything else leaves the
// descriptors as they are. Never fails.
void platform_take_loader_report_pipe();
