// The opening both loaders share: the data directory, the log, the command
// line's checks. Then the system's own run (run_checked_loader).
#include "loader/run_loader.h"

#include "loader/loader_exit_codes.h"
#include "storage/paths.h"

int run_loader(const std::vector<std::string>& argv)
{
    LoaderRequest request;
    request.data = data_directory();
    std::string log_file;
    const LoaderSay say = [&log_file](const std::string& line) { loader_say(log_file, line); };
    if (!request.data.empty() && !open_loader_log(log_file, say))
        return loader_exit_refused;

    const int status = check_loader_request(argv, say, request);
    if (status != loader_go_on)
        return status;
    return run_checked_loader(request, say);
}
