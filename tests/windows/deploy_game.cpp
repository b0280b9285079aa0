// A tiny Windows game for the Windows loader's Wine tests. In its working
// directory it prints "PATH=CONTENTS" for each path listed in reads.txt (a
// file of the game's own; "-" for a file it cannot open), and writes the
// same lines into seen.txt (for a game started where its output is not
// seen, by the program's Play), writes a save
// (saves/slot1.sav, a new path; in the folder GAME_SAVES_IN names when it is
// set, as games keep saves in Documents), appends a line to settings.ini (a file a mod
// provides, which games rewrite in place), starts a copy of itself that
// writes late.txt a second after the game has ended, and ends with status 7.
// GAME_SLEEP_MS makes it wait that long first (a Play still running).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "-";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Started by the game: outlives it by a second, then writes late.txt.
int late_writer()
{
    Sleep(1000);
    std::ofstream("late.txt", std::ios::binary) << "written after the game ended\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "late-writer") == 0)
        return late_writer();
    if (const char* wait = std::getenv("GAME_SLEEP_MS"))
        Sleep(static_cast<DWORD>(std::atoi(wait)));
    std::ifstream reads("reads.txt", std::ios::binary);
    std::string seen;
    for (std::string path; std::getline(reads, path);) {
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            seen += path + "=" + contents(path) + "\n";
    }
    std::cout << seen;
    std::cout.flush();
    std::ofstream("seen.txt", std::ios::binary) << seen;
    const char* saves_in = std::getenv("GAME_SAVES_IN");
    const std::string saves = saves_in != nullptr ? std::string(saves_in) + "\\saves" : "saves";
    CreateDirectoryA(saves.c_str(), nullptr);
    std::ofstream(saves + "\\slot1.sav", std::ios::binary) << "saved by the game\n";
    std::ofstream("settings.ini", std::ios::binary | std::ios::app) << "edited by the game\n";

    // The game's own path may be longer than MAX_PATH (a deep game folder).
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size())));
    std::wstring command = L"\"" + self + L"\" late-writer";
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessW(self.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return 7;
}
