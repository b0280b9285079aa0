// loader.exe: starts a game with its global mods and pack laid over its folder
// (Linux: in a private namespace; Windows: laid in for the run and put back).
// See run_loader.h.
#include <cstdio>
#include <string>
#include <vector>

#include "loader/run_loader.h"
#include "loader/loader_report.h"

int main(int argc, char** argv)
{
    platform_take_loader_report_pipe();
    const int status = run_loader(std::vector<std::string>(argv, argv + argc));
    std::fprintf(stderr, "%s%d\n", loader_closing_line, status);
    std::fflush(stderr);
    return status;
}
