/*
 * Provides test support for a private data location, plus small file helpers. TempDataDir::SetUp
 * points the data and cache environment variables at one temporary root per process, and on
 * Windows also the AppData shell folder, then resets program state. TearDown stops background
 * work, returns to the saved working directory, restores AppData and removes the root, so the next
 * SetUp starts with an empty folder. The other helpers write quoted, escaped INI text, read and
 * write whole files, and set the home variable for a HomeFolderAt's lifetime.
 */
#include "support/temp_data_dir.h"

#include "support/app_data_redirect.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/background_work.h"
#include "common/program_state.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

void set_environment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

std::string make_temp_folder()
{
    // The generator is seeded once per process. The loop retries when the name is already taken,
    // which create_directory reports as false with no error, and throws on any other failure.
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / ("tallowick-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error))
            return candidate.string();
        if (error)
            throw fs::filesystem_error("create_directory", candidate, error);
    }
}

void TempDataDir::SetUp()
{
    // One path for every test of the process, emptied in between: GLib reads
    // XDG_DATA_HOME once per process, and its trash is $XDG_DATA_HOME/Trash.
    static const std::string process_root = make_temp_folder();
    root_ = process_root;
    // The folder is created again because the previous TearDown removed the root.
    fs::create_directories(root_);
    saved_directory_ = fs::current_path().string();
#ifdef _WIN32
    set_environment("APPDATA", root_);
    redirect_app_data(root_);
    set_environment("LOCALAPPDATA", cache());
#else
    set_environment("XDG_DATA_HOME", root_);
    set_environment("XDG_CACHE_HOME", cache());
#endif
    reset_program_state();
}

void TempDataDir::TearDown()
{
    // No work of this test may go on reading or posting into the next one.
    stop_background_work();
    std::error_code ignored;
    // Errors are ignored so that the rest of the teardown still runs.
    fs::current_path(saved_directory_, ignored);
    restore_app_data();
    try {
        remove_path(root_, true);  // the program's own removal: deep paths too
    } catch (const std::exception&) {
        // When the program's own removal throws, the standard library's removal is tried instead,
        // with its errors ignored.
        fs::remove_all(root_, ignored);
    }
}

std::string TempDataDir::trashed(const std::string& name) const
{
    return root_ + "/Trash/files/" + name;
}

std::string TempDataDir::cache() const
{
    return root_ + "/cache";
}

std::string TempDataDir::data() const
{
    return data_directory();
}

namespace {

// Backslashes and double quotes each get a backslash in front, so a\b"c becomes a\\b\"c.
std::string ini_escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string game_file_text(const std::string& path, const std::string& cwd)
{
    // For example, the path C:\g comes out as Path = "C:\\g", with the same escaping for CWD.
    return "[game]\nPath = \"" + ini_escaped(path) + "\"\nCWD = \"" + ini_escaped(cwd) + "\"\n";
}

std::string ini_value(const std::string& text)
{
    return "\"" + ini_escaped(text) + "\"";
}

std::string read_text_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {

#ifdef _WIN32
const char* const home_variable = "USERPROFILE";
#else
const char* const home_variable = "HOME";
#endif

}  // namespace

HomeFolderAt::HomeFolderAt(const std::string& folder)
{
    const char* saved = std::getenv(home_variable);
    // An unset variable is saved as empty text, so the destructor sets it to empty rather than
    // removing it.
    saved_ = saved != nullptr ? saved : "";
    set_environment(home_variable, folder);
}

HomeFolderAt::~HomeFolderAt()
{
    set_environment(home_variable, saved_);
}
