// A stand-in for the game loader in tests. Appends one record per start to
// "loader-calls.txt" in its working directory: the working directory, then
// each argv item, then (on Windows) the raw command line, one per line, and
// an end marker. One write per record, so concurrent starts do not mix.
#include <cstdio>
#include <filesystem>
#include <string>

#ifdef _WIN32
extern "C" __declspec(dllimport) char* __stdcall GetCommandLineA(void);
#endif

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
    return 0;
}
