#pragma once
// Installs through an installer script: finding `fomod/ModuleConfig.xml` in
// an archive or folder, the state of the files its conditions name, the
// staging of only what the choices select, and the choices remembered per
// mod. Like install.h, nothing here touches a program record or logs.
#include <atomic>
#include <string>
#include <vector>

#include "install/install.h"
#include "install/install_script.h"
#include "install/install_script_plan.h"

// An archive's or folder's installer script, found and read.
struct ScriptProbe {
    InstallStatus status = InstallStatus::installed;  // refused: a script that cannot be used
    std::vector<InstallLine> lines;
    bool found = false;
    bool deferred = false;             // an archive read whole first: stage_whole_then_probe
    std::string read_from;             // what was probed: the source, or the folder it was extracted into
    std::string root;                  // the folder holding `fomod` ("" at the top)
    InstallScript script;
    ScriptInfo info;
    std::vector<std::string> files;    // every file of the source, '/' between parts
    std::string mod_name;              // the mod's folder name, as stage_mod gives it
    bool remembered = false;           // choices were remembered for that mod
    std::vector<NamedChoice> remembered_choices;
};

// Looks for `fomod/ModuleConfig.xml` (any letter case) at the top of
// `source` or below one folder, and reads it and its info.xml, with the
// choices remembered for the mod in `target`'s set. A script that cannot be
// used (too large, broken, hostile) refuses the install, with a line. Only a
// folder or a zip is looked into now (a zip's entries are passed over
// without reading them); for another archive, `deferred` is set.
// `files` lists the source's files up to the end of its `fomod` folder.
ScriptProbe probe_install_script(const std::string& source, const InstallTarget& target,
                                 const std::atomic<bool>* cancelled);

// Whether the script asks anything (a step with a group of options).
bool script_has_options(const InstallScript& script);

// The state of a file for `target`: Active when the game folder holds it or
// a mod that is on in the target's sets (the global mods, and the pack),
// Inactive when only mods that are off hold it, else Missing. Letter case
// is not looked at.
FileStateOf target_file_state(const InstallTarget& target);

// Stages the files the choices select (stage_mod with the selection); a
// missing source refuses the install with a line.
StagedMod stage_scripted_mod(const std::string& source, const InstallTarget& target, const ScriptProbe& probe,
                             const ScriptChoices& choices, const InstallLimits& limits,
                             const InstallProgress& progress, const std::atomic<bool>* cancelled);

// Writes the choices (atomically) to the mod's choices file after it was
// placed; a failure is a warning line.
void remember_choices(const InstallTarget& target, const std::string& mod, const std::string& text,
                      std::vector<InstallLine>& lines);

// A deferred probe's install: the whole archive staged as stage_mod does,
// then its extracted folder probed (into `probe`). Without a script, the
// staged mod is the install; with one, stage_scripted_from_whole.
StagedMod stage_whole_then_probe(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                                 const InstallProgress& progress, const std::atomic<bool>* cancelled,
                                 ScriptProbe& probe);

// The files the choices select, staged from what stage_whole_then_probe
// extracted, which is then discarded.
StagedMod stage_scripted_from_whole(StagedMod& whole, const InstallTarget& target, const ScriptProbe& probe,
                                    const ScriptChoices& choices, const InstallLimits& limits,
                                    const InstallProgress& progress, const std::atomic<bool>* cancelled);

// The bytes of one file of the source (letter case aside) (an entry path of probe.files), up to
// `most` bytes; false when it cannot be read.
bool read_source_file(const std::string& source, const std::string& path, size_t most, std::string& bytes);

// The text of the choices file after an install of `probe` with `choices`:
// the choices' lines, the version info.xml gave first (a comment the Load
// Order window reads).
std::string remembered_text(const ScriptProbe& probe, const ScriptChoices& choices, const FileStateOf& file_state);

// place_staged_mod, then, when the mod was placed, remember_choices with
// `choices_text` (the lines in the staged mod's lines). Frame thread (or the
// command line) only, as place_staged_mod.
InstallStatus place_scripted_mod(StagedMod& staged, const InstallTarget& target, const std::string& choices_text);

// An install in two halves around the choices. The first finds the script
// (probe): for an archive that is no zip it stages the archive whole
// first. Off the frame thread.
struct InstallPreparation {
    ScriptProbe probe;      // probe.found: the choices matter
    StagedMod whole;        // what was staged whole, when staged_whole
    bool staged_whole = false;
};
InstallPreparation prepare_install(const std::string& source, const InstallTarget& target,
                                   const InstallLimits& limits, const InstallProgress& progress,
                                   const std::atomic<bool>* cancelled);

// The second half: with a script, only the files `choices` select are
// staged; without one, the mod as stage_mod stages it. A probe that refused
// comes back as a staged mod of that status and its lines. Off the frame
// thread.
StagedMod finish_staging(InstallPreparation& preparation, const std::string& source, const InstallTarget& target,
                         const ScriptChoices& choices, const InstallLimits& limits, const InstallProgress& progress,
                         const std::atomic<bool>* cancelled);

// An install given up between the halves (the wizard cancelled): nothing
// is left behind.
void abandon_install(InstallPreparation& preparation);

// finish_staging, then the placement (with the choices remembered when a
// script chose the files); the lines in `lines`. Frame thread (or the
// command line) only, as place_staged_mod.
InstallStatus install_prepared_mod(InstallPreparation& preparation, const std::string& source,
                                   const InstallTarget& target, const ScriptChoices& choices,
                                   const InstallLimits& limits, std::vector<InstallLine>& lines,
                                   const InstallProgress& progress = InstallProgress(),
                                   const std::atomic<bool>* cancelled = nullptr);
