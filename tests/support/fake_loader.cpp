// A stand-in for the game loader in tests. Appends one record per start to
// "loader-calls.txt" in its working directory: the working directory, then
// each argv item, then (on Windows) the raw command line, one per line, and
// an end marker. One write per record, so concurrent starts do not mix.
// Then, as a loader reports: writes FAKE_LOADER_STDERR on its standard error
// in pieces split at each "|", each flushed on its own after a short pause
// (so a reader gets them in separate reads), then the loader's closing line
// (left out with FAKE_LOADER_CUT_SHORT set, as a killed loader leaves it
// out), and ends with the status in FAKE_LOADER_STATUS (0 without it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "loader/loader_report.h"

#ifdef _WIN32
extern "C" __declspec(dllimport) char* __stdcall GetCommandLineA(void);
#endif

namespace {

void write_in_pieces(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        std::fwrite(piece.data(), 1, piece.size(), stderr);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string record = "cwd=" + std::filesystem::current_path().string() + "\n";
    for (int i = 0; i < argc; ++i)
        record += "arg=" + std::string(argv[i]) + "\n";
#ifdef _WIN32
    record += "cmdline=" + std::string(GetCommandLineA()) + "\n";
#endif
    record += "end\n";
    std::FILE* file = std::fopen("loader-calls.txt", "ab");
    if (!file)
        return 1;
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
    const char* said = std::getenv("FAKE_LOADER_STDERR");
    if (said != nullptr)
        write_in_pieces(said);
    const char* status_text = std::getenv("FAKE_LOADER_STATUS");
    const int status = status_text != nullptr ? std::atoi(status_text) : 0;
    const char* cut_short = std::getenv("FAKE_LOADER_CUT_SHORT");
    if (cut_short == nullptr || *cut_short == '\0') {
        const std::string before = said != nullptr && *said != '\0' && said[std::strlen(said) - 1] != '\n' ? "\n" : "";
        std::fprintf(stderr, "%s%s%d\n", before.c_str(), loader_closing_line, status);
        std::fflush(stderr);
    }
    return status;
}
