#pragma once
// What an installer script's choices mean: which steps show, which type
// each option has, the group rules, the defaults, the choices file's lines
// and the files the choices install. Pure functions over the records of
// install_script.h; the state of files on disk comes in as a function.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "install/install_script.h"

enum class FileState { missing, inactive, active };

// The state of a file (relative to the folder the mods go over, '/'
// between parts) in the target set and the game folder.
using FileStateOf = std::function<FileState(const std::string& path)>;

// For each step, each group, each option: whether it is chosen. Hidden
// steps keep their choices (they count only while shown).
struct ScriptChoices {
    std::vector<std::vector<std::vector<char>>> chosen;
};

using ScriptFlags = std::map<std::string, std::string>;

// Whether `condition` holds for `flags` and the files' states.
bool condition_met(const ScriptCondition& condition, const ScriptFlags& flags, const FileStateOf& file_state);

// The flags set by the options chosen in the steps shown before `step`.
ScriptFlags flags_before(const InstallScript& script, const ScriptChoices& choices, size_t step,
                         const FileStateOf& file_state);

bool step_visible(const InstallScript& script, const ScriptChoices& choices, size_t step,
                  const FileStateOf& file_state);

// The option's type for the flags of the steps before its own.
OptionType current_option_type(const ScriptOption& option, const ScriptFlags& flags, const FileStateOf& file_state);

// Every option unchosen, in the shape of `script`.
ScriptChoices no_choices(const InstallScript& script);

// Puts one step's groups under their rules: Required options chosen,
// NotUsable ones not; SelectAll all (usable) chosen; SelectExactlyOne and
// SelectAtMostOne at most one (the first chosen kept); SelectExactlyOne and
// SelectAtLeastOne with none chosen get their first Recommended option, else
// their first usable one. `fresh`: also choose the Recommended options (the
// step seen for the first time).
void apply_group_rules(const InstallScript& script, ScriptChoices& choices, size_t step,
                       const FileStateOf& file_state, bool fresh);

// The defaults: every step under apply_group_rules with `fresh`, in order
// (a step's types follow the defaults of the steps before it).
ScriptChoices default_choices(const InstallScript& script, const FileStateOf& file_state);

// A click on an option: a radio button (SelectExactlyOne, SelectAtMostOne)
// chooses it alone, a checkbox flips it; Required, NotUsable and SelectAll
// options do not move. Later steps are put under their rules again, since
// their types may follow this choice.
void click_option(const InstallScript& script, ScriptChoices& choices, size_t step, size_t group, size_t option,
                  const FileStateOf& file_state);

// Whether a group's rule lets the option move (not Required, NotUsable, or
// in a SelectAll group).
bool option_locked(const ScriptGroup& group, OptionType type);

// One line of a choices file.
struct NamedChoice {
    std::string step;
    std::string group;
    std::string option;
};

// The lines "STEP<TAB>GROUP<TAB>OPTION" of a choices file; '#' lines,
// empty lines, a byte-order mark and CRs are skipped; a line of another form
// is named in `problems`.
std::vector<NamedChoice> parse_choices_text(const std::string& text, std::vector<std::string>& problems);

// The chosen options of the steps shown, in the order they are shown, as
// the choices file holds them (a comment line first).
std::string choices_text(const InstallScript& script, const ScriptChoices& choices, const FileStateOf& file_state);

// Choices by name: step by step, a group the lines name gets exactly the
// options named (under its rules), the others their defaults. Lines naming
// no option of the script land in `unknown`.
ScriptChoices named_choices(const InstallScript& script, const std::vector<NamedChoice>& named,
                            const FileStateOf& file_state, std::vector<NamedChoice>& unknown);

// The files the choices install, lowest first: required files, the chosen
// options' files of the shown steps (and their alwaysInstall files, and
// installIfUsable ones of usable options), the conditional installs met by
// the final flags; by priority, equal priorities in document order (the
// later wins a path).
std::vector<ScriptFile> script_files_to_install(const InstallScript& script, const ScriptChoices& choices,
                                                const FileStateOf& file_state);

// One place an entry of the source goes: a path in the mod, and the rank
// of the script's file that puts it there (a higher rank wins the path).
struct SelectedTarget {
    std::string path;
    size_t rank = 0;
};

// The files the choices install (script_files_to_install's order), matched
// against the source's entries as the extraction meets them, in one pass:
// sources relative to `root` (the folder that holds `fomod`, "" at the top)
// without regard to ASCII letter case, '\' or '/'; a file's source names one
// entry, a folder's every entry below it.
class SelectedFiles {
public:
    SelectedFiles(std::vector<ScriptFile> files, const std::string& root);

    // The places entry `path` goes (none: it is not installed). False, with
    // the reason in `problem`, for a destination the mod cannot hold.
    bool targets_of(const std::string& path, std::vector<SelectedTarget>& targets, std::string& problem) const;

    // Once every entry was offered: empty, or the phrase naming a source no
    // entry matched.
    std::string missing_source() const;

private:
    std::vector<ScriptFile> files_;
    std::string root_;                                  // folded, with a '/' at the end unless empty
    std::multimap<std::string, size_t> by_source_;      // a file's folded source -> its index
    std::vector<size_t> folders_;                       // the indices of the folders
    mutable std::vector<char> matched_;
};

// Which rank holds each path of the mod so far (letter case aside), for an
// extraction that meets the entries in the archive's order.
class SelectedPlaces {
public:
    // Whether `target` may be written now (nothing of a higher rank holds
    // its path); if so, it holds it from now on.
    bool claim(const SelectedTarget& target);
    size_t count() const { return ranks_.size(); }

private:
    std::map<std::string, size_t> ranks_;
};
