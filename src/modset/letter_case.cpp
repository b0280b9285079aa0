/*
 * Decides whether a Play compares paths with letter case ignored. It reads and writes the [game]
 * LetterCase setting, and when the setting is automatic, looks for "MZ" in the first two bytes of
 * the game's program. game_is_windows_program resolves the program through the plan from its
 * highest entry down, so a mod that replaces the program decides. play_ignores_letter_case checks
 * Windows first, then an explicit setting, and reads files only when the setting is automatic.
 */
#include "modset/letter_case.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "modset/game_folders.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

const char* const letter_case_key = "LetterCase";

LetterCase letter_case_from_text(const char* value)
{
    if (value == nullptr)
        return LetterCase::automatic;
    if (compare_nocase(value, "system") == 0)
        return LetterCase::system;
    if (compare_nocase(value, "ignored") == 0)
        return LetterCase::ignored;
    return LetterCase::automatic;
}

const char* letter_case_text(LetterCase setting)
{
    switch (setting) {
    case LetterCase::system: return "system";
    case LetterCase::ignored: return "ignored";
    default: return "automatic";
    }
}

bool system_ignores_letter_case()
{
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

bool is_windows_program(const std::string& first_bytes)
{
    return first_bytes.size() >= 2 && first_bytes[0] == 'M' && first_bytes[1] == 'Z';
}

namespace {

std::string first_bytes_of(const std::string& path)
{
    // gcount gives the bytes actually read, so a file of fewer than two bytes, or one that cannot
    // be opened, yields a short string that is_windows_program rejects.
    char bytes[2] = {};
    try {
        std::ifstream in(fs::u8path(path), std::ios::binary);
        in.read(bytes, sizeof bytes);
        return std::string(bytes, static_cast<size_t>(in.gcount()));
    } catch (const std::exception&) {
        return std::string();
    }
}

bool is_file(const std::string& path)
{
    std::error_code code;
    // Links are followed, and a failed check counts as no file.
    return fs::is_regular_file(fs::u8path(path), code);
}

}  // namespace

bool game_is_windows_program(const std::string& exe, const std::string& game_folder,
                             const std::vector<PlanEntry>& plan)
{
    std::string folder = game_folder;
    // Trims trailing separators but keeps a lone "/". For example, "/g/Skyrim/" becomes
    // "/g/Skyrim", and exe "/g/Skyrim/Skyrim.exe" gives relative "Skyrim.exe".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // The length check makes sure a relative part follows the separator.
    if (!folder.empty() && exe.size() > folder.size() + 1 && path_is_within(exe, folder, system_ignores_letter_case())) {
        const std::string relative = exe.substr(folder.size() + 1);
        for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
            const std::string candidate =
                it->kind == SetEntryKind::folder ? it->path + "/" + relative : (relative == it->name ? it->path : "");
            if (!candidate.empty() && is_file(candidate))
                return is_windows_program(first_bytes_of(candidate));
        }
    }
    // Used when the program lies outside the game folder or no entry provides it.
    return is_windows_program(first_bytes_of(exe));
}

bool letter_case_ignored(LetterCase setting, bool windows_program)
{
    // On Windows the setting is never consulted.
    if (system_ignores_letter_case())
        return true;
    switch (setting) {
    case LetterCase::system: return false;
    case LetterCase::ignored: return true;
    default: return windows_program;
    }
}

LetterCase game_letter_case(const std::string& game)
{
    const std::string file = game_file_path(game);
    // With no game file path, nothing is read and the setting is automatic.
    if (file.empty())
        return LetterCase::automatic;
    const IniFileHandle store{read_ini_file(file)};
    return store == nullptr ? LetterCase::automatic : letter_case_from_text(store->value("game", letter_case_key));
}

bool play_ignores_letter_case(const std::string& game, const std::string& exe, const std::string& game_folder,
                              const std::vector<PlanEntry>& plan)
{
    if (system_ignores_letter_case())
        return true;
    const LetterCase setting = game_letter_case(game);
    // An explicit setting decides without reading the program.
    if (setting != LetterCase::automatic)
        return setting == LetterCase::ignored;
    return game_is_windows_program(exe, game_folder, plan);
}
