#pragma once
// Installer scripts: a mod's `fomod/ModuleConfig.xml` (steps of option
// groups, the files each option installs, flags and conditions) and its
// `fomod/info.xml` (name, author, version, website), read from memory into
// plain records. Nothing here touches the disk, a program record or ImGui:
// the archive's side is install_script_source.h, the choices' evaluation
// install_script_plan.h.
#include <cstddef>
#include <string>
#include <vector>

// A script larger than this is refused unread.
constexpr size_t max_install_script_bytes = 16u * 1024 * 1024;

// How deep conditions may nest; deeper scripts are refused.
constexpr size_t max_condition_depth = 64;

enum class OptionType { required, optional, recommended, not_usable, could_be_usable };
enum class GroupType { exactly_one, at_most_one, at_least_one, all, any };

// A condition: every part met (all_of), one part met (any_of), a file in
// a state ("Active", "Inactive", "Missing"), a flag holding a value, or one
// that always holds (no condition, and the game and script-version checks,
// which count as met).
struct ScriptCondition {
    enum Kind { all_of, any_of, file, flag, always } kind = always;
    std::string name;   // the file (relative to the game's folder, '/' between parts) or the flag
    std::string value;  // the file's state or the flag's value
    std::vector<ScriptCondition> parts;
};

// A <file> or <folder>: `source` relative to the folder holding `fomod`,
// `destination` relative to the folder the mods go over ('/' between parts,
// no leading or trailing '/'; empty: that folder itself).
struct ScriptFile {
    std::string source;
    std::string destination;
    bool folder = false;
    int priority = 0;
    bool always_install = false;
    bool install_if_usable = false;
    size_t order = 0;  // its place in the document, for equal priorities
};

struct TypePattern {
    ScriptCondition condition;
    OptionType type = OptionType::optional;
};

struct ScriptFlag {
    std::string name;
    std::string value;
};

struct ScriptOption {
    std::string name;
    std::string description;
    std::string image;  // relative to the folder holding `fomod`, '/' between parts; may be empty
    std::vector<ScriptFile> files;
    std::vector<ScriptFlag> flags;
    OptionType type = OptionType::optional;  // the plain type, or the patterns' default
    std::vector<TypePattern> patterns;       // the first one met gives the type
};

struct ScriptGroup {
    std::string name;
    GroupType type = GroupType::any;
    std::vector<ScriptOption> options;
};

struct ScriptStep {
    std::string name;
    ScriptCondition visible;
    std::vector<ScriptGroup> groups;
};

struct ConditionalInstall {
    ScriptCondition condition;
    std::vector<ScriptFile> files;
};

struct InstallScript {
    std::string module_name;
    std::string module_image;
    ScriptCondition module_condition;  // `moduleDependencies`: what the mod needs to be installed at all
    std::vector<ScriptFile> required;
    std::vector<ScriptStep> steps;  // in the order they are shown (the script's `order` applied)
    std::vector<ConditionalInstall> conditional;
};

// What info.xml tells; fields it does not give are empty.
struct ScriptInfo {
    std::string name;
    std::string author;
    std::string version;
    std::string website;
};

// Reads a ModuleConfig.xml from its bytes (UTF-8 or UTF-16 of either byte
// order, by its byte-order mark or its declaration). Steps, groups and
// options are put in their `order` (Ascending by name, the default;
// Descending; Explicit: as written). Refuses, with the reason in `error`
// (a phrase, no full stop): a script over max_install_script_bytes, broken
// XML, a document type declaration (entities are never expanded), no
// <config>, a source or destination that leaves the mod (`..`, an absolute
// path, a drive letter), conditions nested beyond max_condition_depth.
// Notes that the game and script-version checks count as met in `notes`.
// Never raises.
bool read_install_script(const std::string& bytes, InstallScript& script, std::string& error,
                         std::vector<std::string>& notes);

// Reads an info.xml; false (the record empty) when it cannot be read.
bool read_script_info(const std::string& bytes, ScriptInfo& info);

// `path` with '\' made '/', empty and "." parts dropped, and no leading or
// trailing '/'; false when it leaves its folder (a ".." part, an absolute
// path, a drive letter) or holds a NUL.
bool normalise_script_path(const std::string& path, std::string& normalised);

// "Required", "Optional", ... as the script spells them.
const char* option_type_name(OptionType type);
