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

// The wrapper form: starts the command line `command_line` exactly as given
// (the system finds its program as for any command line), in the loader's
// own working folder and environment, with the loader's standard input,
// output and error, inside a job object as above, and waits until the
// job's last process has ended. The command's exit code, or
// loader_exit_not_started or loader_exit_system after a line to `say`.
int platform_run_command_line_in_job(const std::string& command_line,
                                     const std::function<void(const std::string&)>& say);

// The loader's own command line, as the system gives it (GetCommandLineW),
// in UTF-8; "" when it cannot be converted.
std::string platform_loader_command_line();

// Sets the environment variable `name` to `value` for the loader and the
// programs it starts after. False when the system refuses.
bool platform_set_environment(const std::string& name, const std::string& value);
