#pragma once
// The program's command line: `tallowick --install FILE... --game G
// (--pack P | --global) [--replace] [--into FOLDER]`, which installs without
// a window; --into puts each mod inside its own "@FOLDER" folder, for the
// game's extra folder FOLDER.
#include <string>
#include <vector>

// Installs every FILE (archives or folders) into the existing game G's pack
// P or global set, printing one console line per event as the window would,
// and returns the exit status: 0 when everything was installed, otherwise
// the first failure's (64 usage error, 65 input refused, 73 cannot write,
// 74 damaged archive). All files are tried. `arguments` excludes the
// program's own name. Loads no settings and no default game; removes the
// leftovers of killed installs first. Never raises.
int run_install_command(const std::vector<std::string>& arguments);

// The usage text printed with a usage error.
extern const char* const install_usage;
