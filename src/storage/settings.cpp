#include "storage/settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

#include "common/format_text.h"
#include "common/shell_values.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"

const char* const settings_version = "v0.4.0-alpha";

namespace {

const char* const default_settings_format =
    "[core]\ndefault_game = \" \"\nversion = \"%s\"\n\n[colors]\nbackground_r = \"30\"\n"
    "background_g = \"30\"\nbackground_b = \"30\"\nbackground_a = \"255\"\n\n";

const char* const colour_keys[4] = {"background_r", "background_g", "background_b", "background_a"};

// The decimal number at the start of `text`, read the way std::stoi reads it:
// leading white space skipped, an optional sign, digits up to the first other
// character. Returns null on success, else the reason.
const char* convert_integer(const char* text, int32_t& result)
{
    const char* at = text;
    while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    if (*at < '0' || *at > '9')
        return "invalid stoi argument";
    // Accumulate as a negative number: its range reaches INT32_MIN.
    int64_t value = 0;
    bool out_of_range = false;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (!out_of_range)
            value = value * 10 - (*at - '0');
        if (value < std::numeric_limits<int32_t>::min())
            out_of_range = true;
    }
    if (!negative)
        value = -value;
    if (out_of_range || value > std::numeric_limits<int32_t>::max())
        return "stoi argument out of range";
    result = static_cast<int32_t>(value);
    return nullptr;
}

}  // namespace

void apply_background_colour(const IniFile& store)
{
    int32_t components[4] = {};
    bool all_converted = true;
    for (int i = 0; i < 4; ++i) {
        const char* value = store.value("colors", colour_keys[i]);
        if (value == nullptr) {
            log_error(format_text("Background colour %s is missing from the settings file. "
                                  "Keeping the default colour.",
                                  colour_keys[i]));
            all_converted = false;
            continue;
        }
        std::string text = value;
        if (const char* reason = convert_integer(text.c_str(), components[i])) {
            log_error(format_text("Background colour %s = \"%s\" not loaded: %s. Keeping the default colour.",
                                  colour_keys[i], text.c_str(), reason));
            all_converted = false;
        }
    }
    if (all_converted)
        background_color = Color{components[0], components[1], components[2], components[3]};
}

namespace {

// Creates the default settings file and returns its store (null when memory
// runs out). A file that cannot be written is logged; the defaults apply for
// this run and the next start tries again.
IniFileHandle create_default_settings()
{
    std::string text = format_text(default_settings_format, settings_version);
    IniFileHandle store{IniFile::from_text(text.c_str(), text.size())};
    std::string reason;
    if (store != nullptr && !write_ini_file(*store, settings_path, reason))
        log_error(format_text("Unable to write the settings file \"%s\": %s", path_for_line(settings_path).c_str(),
                              reason.c_str()));
    return store;
}

// True when the store has the current version and mentions default_game
// somewhere in its written form (a hand edit may have renamed the key).
bool settings_are_current(const IniFile& store)
{
    const char* version = store.value("core", "version");
    if (version == nullptr || std::strcmp(version, settings_version) != 0)
        return false;
    char* text = store.to_text();
    if (text == nullptr)  // out of memory: keep the file rather than reset it
        return true;
    bool mentioned = std::strstr(text, "default_game") != nullptr;
    std::free(text);
    return mentioned;
}

// Steps up to the colours: returns the store to take the colours from, or
// null when there is none (logged). `reset_allowed` stops a second reset in a
// row, which only a file that will not go away could cause.
IniFileHandle open_settings(bool reset_allowed)
{
    if (!path_exists(settings_path))
        return create_default_settings();

    // Only a regular file is read: a FIFO would block the start for good.
    IniFileHandle store{read_ini_file(settings_path)};
    if (store == nullptr) {
        log_error(format_text("Unable to read the settings file \"%s\". Using the default settings.",
                              path_for_line(settings_path).c_str()));
        return nullptr;
    }
    if (!settings_are_current(*store)) {
        store.reset();
        if (!reset_allowed)
            return nullptr;
        remove_path(settings_path, false);
        return open_settings(false);
    }
    return store;
}

}  // namespace

SettingsFile read_settings_file()
{
    SettingsFile settings;
    settings.store = open_settings(true);
    if (settings.store != nullptr) {
        const char* default_game = settings.store->value("core", "default_game");
        if (default_game != nullptr && std::strcmp(default_game, " ") != 0)
            settings.default_game = default_game;
    }
    return settings;
}

bool write_default_game(const std::string& value)
{
    const IniFileHandle store{read_ini_file(settings_path)};
    if (store == nullptr) {
        log_error(format_text("Unable to read the settings file \"%s\". The default game was not changed.",
                              path_for_line(settings_path).c_str()));
        return false;
    }
    std::string reason = "out of memory";
    if (!store->put("core", "default_game", value.c_str()) || !write_ini_file(*store, settings_path, reason)) {
        log_error(format_text("Unable to write the settings file \"%s\": %s. The default game was not changed.",
                              path_for_line(settings_path).c_str(), reason.c_str()));
        return false;
    }
    return true;
}
