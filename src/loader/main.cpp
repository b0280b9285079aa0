// loader.exe: starts a game with its global mods and pack laid over its folder
// in a private namespace. See loader_run.h.
#include <string>
#include <vector>

#include "loader/run_loader.h"
#include "loader/loader_report.h"

int main(int argc, char** argv)
{
    platform_take_loader_report_pipe();
    return run_loader(std::vector<std::string>(argv, argv + argc));
}
