/*
 * Turns the loader's command line into a checked LoaderRequest before anything is touched.
 * check_loader_request picks the form. The program's form goes through parse_loader_arguments. The
 * wrapper form goes through parse_wrapper_arguments, then complete_wrapper_request, which takes
 * the pack from the game's current pack when none is given and the game folder from the game
 * file's CWD. Both forms then share the name check, the line naming the run, the data directory
 * check and the checks that both set folders and the game folder exist. Each refusal is said
 * through `say` before its loader_exit_ status is returned, and request.data must already be set
 * by the caller. command_line_tail stands apart: it finds where a Windows command line continues
 * after its first few arguments.
 */
#include "loader/loader_request.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "modset/current_pack.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

// native_path reports a path it cannot convert by throwing std::system_error; catching it here
// turns that into an empty path, so the later file checks simply find nothing instead of the
// loader ending.
fs::path loader_native_path(const std::string& path)
{
    try {
        return native_path(path);
    } catch (const std::system_error&) {
        return fs::path();
    }
}

// An empty path gives "" without a system call. Otherwise platform_real_path's folder flag and
// error text are dropped, so a caller learns only whether the path exists.
std::string loader_real_path(const std::string& path)
{
    bool folder = false;
    std::string error;
    return path.empty() ? std::string() : platform_real_path(path, folder, error);
}

// A first item of "--exe" rules out the wrapper form even when a later item is "--", for example
// among the game's own arguments. Otherwise any "--" after argv[0] selects it.
bool is_wrapper_form(const std::vector<std::string>& argv)
{
    if (!argv.empty() && argv[0] == "--exe")
        return false;
    for (size_t i = 1; i < argv.size(); ++i)
        if (argv[i] == "--")
            return true;
    return false;
}

std::string loader_wrapper_usage()
{
    return "usage: loader.exe --game NAME [--modpack PACK] -- COMMAND [ARGUMENTS...]";
}

// Example: {"loader", "--modpack", "P", "--game", "G", "--", "run", "-x"} reads P, then G, and
// stops at i = 5. It sets command_index to 6, command to {"run", "-x"} and exe to "run".
bool parse_wrapper_arguments(const std::vector<std::string>& argv, LoaderRequest& request, std::string& error)
{
    LoaderArguments& arguments = request.arguments;
    bool game_seen = false, pack_seen = false;
    size_t i = 1;
    // Steps by two because each option takes exactly one value. The loop ends either at "--" or at
    // the end of argv, and the checks after it tell these two cases apart.
    for (; i < argv.size() && argv[i] != "--"; i += 2) {
        const bool game = argv[i] == "--game";
        if (!game && argv[i] != "--modpack") {
            error = "unknown option \"" + argv[i] + "\" before \"--\"";
            return false;
        }
        // One flag per option, bound by reference, so the duplicate check and the marking below
        // serve both options alike.
        bool& seen = game ? game_seen : pack_seen;
        if (seen) {
            error = "option " + argv[i] + " given twice";
            return false;
        }
        // A value of "--" counts as missing, so "--game --" never swallows the separator.
        if (i + 1 >= argv.size() || argv[i + 1] == "--") {
            error = "option " + argv[i] + " has no value";
            return false;
        }
        seen = true;
        (game ? arguments.game : arguments.pack) = argv[i + 1];
    }
    if (!game_seen) {
        error = "option --game is missing";
        return false;
    }
    // Without any "--" the loop ends with i equal to argv.size(). With "--" as the last item, i +
    // 1 equals the size. Both cases are reported as no command.
    if (i + 1 >= argv.size()) {
        error = "no command after \"--\"";
        return false;
    }
    // Reached only with at least one item after "--", so command.front() below always exists.
    // request.wrapper stays false after every failure.
    request.wrapper = true;
    request.command_index = i + 1;
    request.command.assign(argv.begin() + static_cast<std::ptrdiff_t>(i + 1), argv.end());
    arguments.exe = request.command.front();
    return true;
}

namespace {

// A game file is small; a bigger one is not the program's.
constexpr std::streamsize max_game_file_bytes = 1024 * 1024;

// The wrapper form's pack when none is given: the game's current pack.
int take_current_pack(LoaderRequest& request, const LoaderSay& say)
{
    std::string error;
    // On CurrentPackRead::read, read_current_pack has already filled arguments.pack. The none case
    // and the refused case both refuse, but with different lines.
    switch (read_current_pack(request.arguments.game, request.arguments.pack, error)) {
    case CurrentPackRead::read:
        return loader_go_on;
    case CurrentPackRead::none:
        say("refused: no pack given and none recorded for game \"" + request.arguments.game +
            "\"; load a pack for it in Tallowick, or give --modpack PACK");
        return loader_exit_refused;
    case CurrentPackRead::refused:
        break;
    }
    // Reached after the refused case, and carries the reader's own error text.
    say("refused: the current pack of game \"" + request.arguments.game + "\" cannot be read: " + error);
    return loader_exit_refused;
}

// Reads game `game`'s file; nullptr when it cannot be read.
std::unique_ptr<IniFile, void (*)(IniFile*)> read_game_file(const std::string& game)
{
    // The store is freed through IniFile::release. An empty pointer is what each failure below
    // returns.
    std::unique_ptr<IniFile, void (*)(IniFile*)> store{nullptr, IniFile::release};
    const fs::path path = loader_native_path(game_file_path(game));
    // A FIFO would block the loader.
    std::error_code code;
    if (!fs::is_regular_file(path, code))
        return store;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return store;
    // Reads one byte beyond the limit so that an oversized file can be recognised. A file of
    // exactly max_game_file_bytes bytes passes; any file with more is refused because gcount
    // exceeds the limit.
    std::string text(static_cast<size_t>(max_game_file_bytes) + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A short file sets eofbit and failbit but not badbit, so only bad() counts as a read error
    // here.
    if (in.bad() || in.gcount() > max_game_file_bytes)
        return store;
    text.resize(static_cast<size_t>(in.gcount()));
    store.reset(IniFile::from_text(text.data(), text.size()));
    return store;
}

// The game file's Steam app id, and in the wrapper form its CWD as the game
// folder, as Play passes it (one trailing separator dropped).
int take_game_file(LoaderRequest& request, const LoaderSay& say)
{
    // This runs in both forms. An unreadable file leaves the app id "" and leaves layout and
    // mods_folder_named as they were; only the wrapper form goes on to need CWD.
    const auto store = read_game_file(request.arguments.game);
    const char* app_id = store != nullptr ? store->value("game", game_file_app_id_key) : nullptr;
    request.steam_app_id = app_id != nullptr ? app_id : "";
    if (store != nullptr) {
        request.layout = game_layout_from_store(*store);
        // True only when [folders] names the mods key and the layout's first folder has a path.
        request.mods_folder_named = store->value(folders_section, mods_folder_key) != nullptr &&
                                    !request.layout.folders.empty() && !request.layout.folders[0].path.empty();
    }
    if (!request.wrapper)
        return loader_go_on;
    const char* cwd = store != nullptr ? store->value("game", "cwd") : nullptr;
    if (cwd == nullptr) {
        say("refused: the game file \"" + game_file_path(request.arguments.game) + "\" " +
            (store == nullptr ? "cannot be read" : "has no CWD"));
        return loader_exit_refused;
    }
    request.arguments.cwd = cwd;
    // Drops a single trailing separator: "C:\Games\X\" becomes "C:\Games\X".
    if (!request.arguments.cwd.empty() &&
        (request.arguments.cwd.back() == '/' || request.arguments.cwd.back() == '\\'))
        request.arguments.cwd.pop_back();
    return loader_go_on;
}

// The command line as one line of the log, each item quoted.
std::string command_text(const std::vector<std::string>& command)
{
    // Each item is wrapped in double quotes with nothing escaped, so {"wine", "a b.exe"} is logged
    // as "wine" "a b.exe".
    std::string text;
    for (const std::string& item : command)
        text += (text.empty() ? "\"" : " \"") + item + "\"";
    return text;
}

// The wrapper form from its options to the same values as the program's
// form: the pack (given or current) and the game folder.
int complete_wrapper_request(LoaderRequest& request, const LoaderSay& say)
{
    const LoaderArguments& arguments = request.arguments;
    // Checks the game name on its own, before it is used to find the game's files. The pack name
    // is checked later in check_loader_request, once its real value is known.
    const std::string game_problem = check_names(arguments.game, "pack");
    if (!game_problem.empty()) {
        say("refused: " + game_problem);
        return loader_exit_refused;
    }
    // Both the current pack and the game file live under the data directory, so its absence is
    // refused here before either is read.
    if (request.data.empty()) {
        say("refused: there is no data directory");
        return loader_exit_refused;
    }
    // The current pack is read only when --modpack was not given. The game file is read only if
    // that step went on.
    const int status = arguments.pack.empty() ? take_current_pack(request, say) : loader_go_on;
    return status == loader_go_on ? take_game_file(request, say) : status;
}

}  // namespace

// Example: for the line prog "a b" c\"d e with items 2, item 0 stops at the blank after prog. Item
// 1 reads "a b" as one quoted argument. The result is c\"d e.
std::string command_line_tail(const std::string& line, size_t items)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t at = 0;
    const auto skip_blanks = [&] {
        while (at < line.size() && blank(line[at]))
            ++at;
    };
    for (size_t item = 0; item < items && at < line.size(); ++item) {
        if (item == 0) {
            // The program's name: no escapes, quotes only group.
            if (line[at] == '"') {
                const size_t end = line.find('"', at + 1);
                at = end == std::string::npos ? line.size() : end + 1;
            }
            while (at < line.size() && !blank(line[at]))
                ++at;
        } else {
            bool quoted = false;
            size_t backslashes = 0;
            for (; at < line.size() && (quoted || !blank(line[at])); ++at) {
                const char c = line[at];
                // A quote after an even number of backslashes, including none, opens or closes
                // quoting. After an odd number the quote is escaped and quoting stays as it was.
                if (c == '"' && backslashes % 2 == 0) {
                    if (quoted && at + 1 < line.size() && line[at + 1] == '"')
                        ++at;  // "" inside quotes: one quote, still quoted
                    else
                        quoted = !quoted;
                }
                // Counts only an unbroken run of backslashes; any other character, including a
                // quote just handled, resets the count to zero.
                backslashes = c == '\\' ? backslashes + 1 : 0;
            }
        }
        // The blanks between arguments belong to none of them, so they are skipped before the next
        // item or before the tail is returned.
        skip_blanks();
    }
    return line.substr(at);
}

int check_loader_request(const std::vector<std::string>& argv, const LoaderSay& say, LoaderRequest& request)
{
    std::string error;
    const bool wrapper = is_wrapper_form(argv);
    // Each form's parse error is said together with that same form's usage line.
    if (wrapper ? !parse_wrapper_arguments(argv, request, error)
                : !parse_loader_arguments(argv, request.arguments, error)) {
        say(error);
        say(wrapper ? loader_wrapper_usage() : loader_usage());
        return loader_exit_usage;
    }
    if (wrapper) {
        const int status = complete_wrapper_request(request, say);
        if (status != loader_go_on)
            return status;
    }
    const LoaderArguments& arguments = request.arguments;
    // In the wrapper form this also checks a pack name taken from the current-pack record.
    const std::string names = check_names(arguments.game, arguments.pack);
    if (!names.empty()) {
        say("refused: " + names);
        return loader_exit_refused;
    }
    if (wrapper)
        say("game \"" + arguments.game + "\", pack \"" + arguments.pack + "\", mods over \"" + arguments.cwd +
            "\": running " + command_text(request.command));
    else
        say("game \"" + arguments.game + "\", pack \"" + arguments.pack + "\": \"" + arguments.exe + "\" in \"" +
            arguments.cwd + "\"");
    // In the program's form this is the first data directory check; the wrapper form has already
    // passed it.
    if (request.data.empty()) {
        say("refused: there is no data directory");
        return loader_exit_refused;
    }
    // The status is ignored because outside the wrapper form take_game_file always goes on. An
    // unreadable game file then only leaves the app id empty.
    if (!wrapper)
        take_game_file(request, say);  // the app id and the folders: Play passes the rest
    request.global_folder = mod_set_folder_slashed(arguments.game, global_folder_name);
    request.pack_folder = mod_set_folder_slashed(arguments.game, arguments.pack);
    // Through the system's own calls, which take a path past MAX_PATH.
    const auto is_folder = [](const std::string& path) {
        bool folder = false;
        std::string ignored;
        // A path counts as a folder only when it resolves and platform_real_path also reports it
        // as a folder.
        return !platform_real_path(path, folder, ignored).empty() && folder;
    };
    for (const std::string& folder : {request.global_folder, request.pack_folder}) {
        if (!is_folder(folder)) {
            say("refused: the mod folder \"" + path_for_line(folder) + "\" does not exist");
            return loader_exit_refused;
        }
    }
    // An unresolvable CWD gives an empty target, which is refused with the CWD as it was given.
    request.target = loader_real_path(arguments.cwd);
    if (request.target.empty() || !is_folder(request.target)) {
        say("refused: the game folder \"" + arguments.cwd + "\" does not exist");
        return loader_exit_refused;
    }
    return loader_go_on;
}

