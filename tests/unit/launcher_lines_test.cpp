// The Game window's launcher lines survive what the launchers do with them:
// on POSIX a shell (Steam runs its launch options through one), on Windows
// the command-line splitting Steam and the C runtime share
// (CommandLineToArgvW). Each line must give back the loader, --game, the
// game and the rest exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "games/launcher_lines.h"
#include "support/temp_data_dir.h"

#ifdef _WIN32
extern "C" {
// Both are declared here so that the test can call Windows' own splitting; the single LocalFree
// releases the whole array that CommandLineToArgvW returns.
__declspec(dllimport) wchar_t** __stdcall CommandLineToArgvW(const wchar_t*, int*);
__declspec(dllimport) void* __stdcall LocalFree(void*);
}
#include "platform/platform.h"
#endif

namespace {

// The loader path and game name to be built into a launcher line; each must come back as one
// argument.
struct LauncherLineCase {
    const char* label;
    std::string loader;
    std::string game;
};

class LauncherLine : public TempDataDir, public ::testing::WithParamInterface<LauncherLineCase> {
protected:
    // The arguments `line` gives the launcher's command.
    std::vector<std::string> split(const std::string& line)
    {
        std::vector<std::string> items;
#ifdef _WIN32
        int count = 0;
        // The line is widened to UTF-16 for the call, and each argument is narrowed back, so
        // non-ASCII names make the round trip through both conversions.
        wchar_t** arguments = CommandLineToArgvW(platform_widen(line).c_str(), &count);
        for (int i = 0; i < count; ++i)
            items.push_back(platform_narrow(arguments[i]));
        LocalFree(arguments);
#else
        const std::string script = root() + "/split.sh";
        const std::string out = root() + "/split.out";
        // "set -- line" makes the shell split and unquote the line into positional parameters
        // exactly as it would a command, then each one is printed on its own line; "a 'b c'" gives
        // the two lines "a" and "b c".
        write_text_file(script, "set -- " + line + "\nfor a; do printf '%s\\n' \"$a\"; done >'" + out + "'\n");
        // A nonzero status means the shell could not parse the line, for example when a quote was
        // left unbalanced.
        EXPECT_EQ(std::system(("sh '" + script + "'").c_str()), 0);
        const std::string text = read_text_file(out);
        // Only text ending in a newline is taken, and each parameter was printed with one, so
        // every parameter is read.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            items.push_back(text.substr(start, end - start));
#endif
        return items;
    }
};

}  // namespace

TEST_P(LauncherLine, GivesTheLoaderAndTheGameBackExactly)
{
    const LauncherLineCase& c = GetParam();
    // %command% must come through as a literal word; Steam replaces it after the shell has split
    // the line.
    EXPECT_EQ(split(steam_launch_option(c.loader, c.game)),
              (std::vector<std::string>{c.loader, "--game", c.game, "--", "%command%"}));
    // The game's own command is appended after the wrapper, and everything after "--" must pass on
    // unchanged.
    EXPECT_EQ(split(launcher_wrapper_command(c.loader, c.game) + " game.exe -x"),
              (std::vector<std::string>{c.loader, "--game", c.game, "--", "game.exe", "-x"}));
}

#ifdef _WIN32
// Windows cases cover spaces, characters special to cmd or POSIX shells, doubled backslashes (a
// leading pair as in a share path) and non-ASCII UTF-8 text.
INSTANTIATE_TEST_SUITE_P(
    Windows, LauncherLine,
    ::testing::Values(
        LauncherLineCase{"Plain", "C:\\Tallowick\\loader.exe", "Skyrim"},
        LauncherLineCase{"Spaces", "C:\\Program Files\\Tallowick\\loader.exe", "Skyrim Special Edition"},
        LauncherLineCase{"DollarsAndQuotes", "D:\\Mods & Tools\\It's $HOME\\loader.exe", "Game's $PATH `x` 100%"},
        LauncherLineCase{"DoubledBackslashes", "\\\\server\\share\\loader.exe", "A\\\\B"},
        LauncherLineCase{"BeyondAscii", "C:\\Spiele\\\xc3\x9c" "ber\\loader.exe", "\xe3\x83\x9d\xe3\x83\xbc"}),
    [](const auto& info) { return std::string(info.param.label); });
#else
// POSIX cases aim at shell quoting: single and double quotes, dollar expansions, backslashes,
// backticks, command substitution, globs and operators.
INSTANTIATE_TEST_SUITE_P(
    Posix, LauncherLine,
    ::testing::Values(
        LauncherLineCase{"Plain", "/usr/lib/tallowick/loader.exe", "Skyrim"},
        LauncherLineCase{"Spaces", "/home/u/My Tools/tallowick/loader.exe", "Skyrim Special Edition"},
        LauncherLineCase{"SingleQuotes", "/home/o'neil/loader.exe", "Baldur's Gate"},
        LauncherLineCase{"DoubleQuotes", "/opt/\"quoted\"/loader.exe", "x"},
        LauncherLineCase{"Dollars", "/home/u/$HOME/loader.exe", "Game $PATH ${x}"},
        LauncherLineCase{"BackslashesAndBackticks", "/home/u/a\\b/`id`/loader.exe", "Wow! `id` $(id)"},
        LauncherLineCase{"Everything", "/h/'\"$\\`!/ l.exe", "'\"$`! ~ * ? [a] ; & | < >"}),
    [](const auto& info) { return std::string(info.param.label); });
#endif
