#pragma once
#include <gtest/gtest.h>

#include <string>

// A fixture that gives each test an empty data directory of its own: an empty
// temporary folder as XDG_DATA_HOME (APPDATA on Windows; the same path for
// every test of a process, made anew each time, since GLib reads the variable
// only once), every program-wide record reset, the folder removed afterwards.
// The desktop's trash is then trash() inside it, and the user's cache folder
// (XDG_CACHE_HOME, LOCALAPPDATA on Windows) is cache() inside it. data() is
// the program's data directory inside it (ends with a separator).
class TempDataDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& root() const { return root_; }
    // Where the trash keeps the entry deleted as `name` (Linux: the
    // freedesktop trash below XDG_DATA_HOME).
    std::string trashed(const std::string& name) const;
    std::string data() const;
    std::string cache() const;

private:
    std::string root_;
    std::string saved_directory_;
};

// Whole-file helpers for the tests.
std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);

// A game file in the written form, as the New Game wizard writes it: the
// values quoted, backslashes (Windows paths) and quotes escaped.
std::string game_file_text(const std::string& path, const std::string& cwd);

// `text` as an INI value in the written form: in double quotes, backslashes
// and quotes escaped, for the lines a test adds to such a file.
std::string ini_value(const std::string& text);

// A fresh, empty temporary folder (ends without separator).
std::string make_temp_folder();

// Sets the environment variable `name` to `value` for this process (TempDataDir
// points the data directory at its own folder this way).
void set_environment(const char* name, const std::string& value);

// Points the home folder (HOME; USERPROFILE on Windows) at `folder` for its
// lifetime, then puts the variable back.
class HomeFolderAt {
public:
    explicit HomeFolderAt(const std::string& folder);
    ~HomeFolderAt();
    HomeFolderAt(const HomeFolderAt&) = delete;
    HomeFolderAt& operator=(const HomeFolderAt&) = delete;

private:
    std::string saved_;
};
