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

// The loader's last line on the pipe, whatever its end: loader_closing_line
// and the exit status in decimal ("loader: end: exit status 0"). The program
// judges a run by it, not by the status alone (a killed process may report
// 0): a run without it was cut short.
constexpr const char* loader_closing_line = "loader: end: exit status ";

// game_stderr_variable, the variable's name, is the platform's
// (platform/platform.h), whose platform_start_watched_process passes it.
#include "platform/platform.h"

// The loader's side, called first thing in its main: a lost reader (the
// program ended) makes the loader's writes fail instead of ending it (SIGPIPE
// is caught, not ignored, so the game starts with the default action). When
// game_stderr_variable names an open descriptor, the loader's `stderr` stream
// moves to a close-on-exec copy of the pipe, descriptor 2 becomes the
// program's standard error (inherited by everything the loader executes), and
// the variable is removed from the environment. Anything else leaves the
// descriptors as they are. Never fails.
void platform_take_loader_report_pipe();
