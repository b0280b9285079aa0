#pragma once
// The Windows loader's own system calls: starting the game in a job object
// and waiting for every process of it. Only loader.exe for Windows links it.
#include <functional>
#include <string>

// Starts the program `exe` in the folder `cwd` (its command line: the path
// alone, quoted), with the loader's standard input and output and its
// standard output as its standard error too (the loader's standard error is
// the program's report pipe, which the game must not hold), inside a job
// object that ends every process in it once the loader ends (killed or not),
// and waits until the job's last process has ended. Returns the game's own
// exit code, or loader_exit_not_started or loader_exit_system after a line
// to `say`.
int platform_run_game_in_job(const std::string& exe, const std::string& cwd,
                             const std::function<void(const std::string&)>& say);
