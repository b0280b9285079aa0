/*
 * Installs a mod whose source carries a fomod installer script, from a folder or an archive.
 * probe_install_script lists only the script and info files, stopping a zip listing once past the
 * fomod folder. It parses the script, checks its module condition against target_file_state and
 * loads any remembered choices; for a non-zip archive it defers, and prepare_install stages the
 * whole archive and probes the extraction instead. After the choices, install_prepared_mod calls
 * finish_staging, which stages plainly, from the source or from that extraction, then places the
 * mod and writes its choices file; abandon_install discards an extraction when no install follows.
 */
#include "install/install_scripted.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "install/install_extract.h"
#include "install/install_names.h"
#include "modset/mod_set.h"
#include "modset/mod_version.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// A larger choices file is not read, and nothing is remembered from it.
constexpr size_t max_choices_file_bytes = 1024 * 1024;

std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The folder holding `fomod` when `path` is `fomod/NAME` at the top or
// below one folder (letter case aside), else false.
bool fomod_file(const std::string& path, const char* name, std::string& root)
{
    // `name` must be given in lowercase, since only the path is folded. Example with
    // "moduleconfig.xml": "MyMod/fomod/ModuleConfig.xml" gives root "MyMod" in its own case;
    // "a/b/fomod/ModuleConfig.xml" fails because its root holds a '/', though `root` is still
    // overwritten.
    const std::string lower = ascii_lower(path);
    const std::string tail = std::string("fomod/") + name;
    if (lower == tail) {
        root.clear();
        return true;
    }
    // This also rejects "/fomod/NAME", whose root would be empty, and a tail with no '/' before
    // it, such as "xfomod/NAME".
    if (lower.size() <= tail.size() + 1 || lower.compare(lower.size() - tail.size(), tail.size(), tail) != 0 ||
        lower[lower.size() - tail.size() - 1] != '/')
        return false;
    root = path.substr(0, path.size() - tail.size() - 1);
    return root.find('/') == std::string::npos;
}

bool is_folder_source(const std::string& source)
{
    std::error_code code;
    // A path that can't be examined counts as not a folder.
    return fs::is_directory(native_path(source), code);
}

bool read_small_file(const std::string& path, size_t most, std::string& bytes)
{
    try {
        std::error_code code;
        const uint64_t size = fs::file_size(native_path(path), code);
        // A size that can't be read, or one above `most`, refuses the file before it is opened.
        if (code || size > most)
            return false;
        std::ifstream in(native_path(path), std::ios::binary);
        if (!in)
            return false;
        bytes.assign(static_cast<size_t>(size), '\0');
        in.read(&bytes[0], static_cast<std::streamsize>(size));
        // Trimmed to what was read, in case the file shrank after its size was taken.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return !in.bad();
    } catch (const std::exception&) {
        return false;
    }
}

// `relative` below `root`, found part by part without regard to ASCII
// letter case: the path as the disk spells it, or empty.
std::string find_folding_case(const std::string& root, const std::string& relative)
{
    std::string path = root;
    size_t start = 0;
    // Each part is first tried in its own spelling and listed only when absent; the first listed
    // name equal under ASCII folding is then taken, and an empty `relative` gives `root` itself.
    // Example: "Textures/a.dds" where only "textures/A.DDS" exists gives root + "/textures/A.DDS".
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (entry_present(path + "/" + part)) {
            path += "/" + part;
            continue;
        }
        std::string match;
        try {
            list_folder(path, [&](const char* name, size_t length, bool) {
                if (match.empty() && ascii_lower(std::string(name, length)) == ascii_lower(part))
                    match.assign(name, length);
            });
        } catch (const std::exception&) {
            return std::string();
        }
        if (match.empty())
            return std::string();
        path += "/" + match;
    }
    return path;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again; an empty `from` changes nothing.
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "Base.esm is Active, Other.esp is Missing" for the file conditions of
// `condition`, in words for a line.
std::string condition_text(const ScriptCondition& condition)
{
    if (condition.kind == ScriptCondition::file)
        return condition.name + " " + (condition.value.empty() ? std::string("Active") : condition.value);
    if (condition.kind == ScriptCondition::flag)
        return "flag " + condition.name + " = \"" + condition.value + "\"";
    // Groups join their parts' texts with " or " for any_of and ", " otherwise; parts giving no
    // text, such as an always condition, are left out.
    std::string text;
    for (const ScriptCondition& part : condition.parts) {
        const std::string inner = condition_text(part);
        if (!inner.empty())
            text += (text.empty() ? "" : condition.kind == ScriptCondition::any_of ? " or " : ", ") + inner;
    }
    return text;
}

}  // namespace

bool script_has_options(const InstallScript& script)
{
    // True once any group of any step has an option; a script with no steps or only empty groups
    // gives false.
    for (const ScriptStep& step : script.steps)
        for (const ScriptGroup& group : step.groups)
            if (!group.options.empty())
                return true;
    return false;
}

ScriptProbe probe_install_script(const std::string& source, const InstallTarget& target,
                                 const std::atomic<bool>* cancelled)
{
    ScriptProbe probe;
    probe.read_from = source;
    // Only a folder or a regular file is looked into (a FIFO's reader would
    // wait for a writer): the install itself refuses anything else.
    std::error_code code;
    const fs::file_status status = fs::status(native_path(source), code);
    const bool folder = fs::is_directory(status);
    if (!folder && !fs::is_regular_file(status))
        return probe;
    std::string ignored;
    // Only the script and info files, at the top or one folder down, have their contents read.
    const ArchiveWanted wanted = [&ignored](const std::string& path) {
        return fomod_file(path, "moduleconfig.xml", ignored) || fomod_file(path, "info.xml", ignored);
    };
    // A zip's entries are passed over by seeks, and its `fomod` folder comes
    // as one run of entries: the listing stops after it. Other archives are
    // looked at once extracted whole (probe.deferred).
    std::string fomod_folder;  // folded, with its '/', once the script is met
    const auto enough = [&fomod_folder](const std::string& path) {
        std::string root;
        const std::string lower = ascii_lower(path);
        // On meeting the script, fomod_folder becomes its folded folder with the trailing '/',
        // "mymod/fomod/" for "MyMod/fomod/ModuleConfig.xml"; the first later entry outside it
        // returns true and ends the listing.
        if (fomod_folder.empty() && fomod_file(path, "moduleconfig.xml", root))
            fomod_folder = lower.substr(0, lower.size() - std::string("moduleconfig.xml").size());
        else if (!fomod_folder.empty() && lower.compare(0, fomod_folder.size(), fomod_folder) != 0)
            return true;
        return false;
    };
    // One byte over the limit is enough to refuse a script.
    const std::string label = path_for_line(source);
    ArchiveListing listing =
        folder ? list_folder_files(source, label, wanted, max_install_script_bytes)
               : list_archive(source, label, wanted, max_install_script_bytes, cancelled, enough, true);
    if (listing.report.status != InstallStatus::installed) {
        // The install itself says what is wrong with the archive.
        probe.status = InstallStatus::installed;
        return probe;
    }
    // Only a zip is examined here; prepare_install stages a deferred archive whole and probes the
    // extraction.
    if (listing.not_zip) {
        probe.deferred = true;
        return probe;
    }
    probe.files = std::move(listing.files);
    std::string script_path;
    for (const std::string& path : probe.files) {
        std::string root;
        // The first script found is kept unless a top-level one comes later and replaces it, so a
        // top-level script wins over one a folder down, and of two a folder down the first is
        // used.
        if (fomod_file(path, "moduleconfig.xml", root) && (script_path.empty() || root.empty())) {
            script_path = path;
            probe.root = root;
        }
    }
    if (script_path.empty())
        return probe;
    probe.found = true;
    const std::string source_name = path_last_name(source);
    probe.mod_name = folder ? mod_name_for_folder(source_name) : mod_name_for_archive(source_name);
    // Returns a copy of the probe marked refused, with an ERROR line naming the source.
    const auto refuse = [&](const std::string& reason) {
        probe.status = InstallStatus::refused;
        probe.lines.push_back(
            {"ERROR", format_text("Refused \"%s\": %s.", path_for_line(source).c_str(), reason.c_str())});
        return probe;
    };
    for (const std::string& path : listing.too_large)
        if (path == script_path)
            return refuse("the installer script is larger than 16 MB");
    std::string error;
    std::vector<std::string> notes;
    if (!read_install_script(listing.contents[script_path], probe.script, error, notes))
        return refuse(error);
    for (const std::string& note : notes)
        probe.lines.push_back({"INFO", format_text("\"%s\": %s.", path_for_line(source).c_str(), note.c_str())});
    // The module condition is checked with no flags set, against the files in the game folder and
    // the target's mods.
    if (!condition_met(probe.script.module_condition, ScriptFlags(), target_file_state(target)))
        return refuse("the files the installer needs are not in the game or its mods (" +
                      condition_text(probe.script.module_condition) + ")");
    // Info comes only from the info.xml beside the chosen script.
    for (const auto& [path, bytes] : listing.contents) {
        std::string root;
        if (fomod_file(path, "info.xml", root) && root == probe.root)
            read_script_info(bytes, probe.info);
    }
    // Remembered choices are looked up only for a mod name usable as a plain folder name, in the
    // choices folder of the target's set.
    if (is_plain_folder_name(probe.mod_name)) {
        std::string text;
        const std::string set = set_folder_name(target.scope, target.pack);
        std::string file = choices_file_path(target.game, set, probe.mod_name);
        // An update starts from the choices made for the version it updates.
        if (target.update && !file.empty() && !entry_present(file)) {
            const std::string old = mod_updated_by(read_mod_set(target.game, set), probe.mod_name);
            if (!old.empty())
                file = choices_file_path(target.game, set, old);
        }
        // A choices file that is missing, unreadable or over the size cap leaves remembered false;
        // lines of the wrong form become WARNING lines while the rest are kept.
        if (!file.empty() && read_small_file(file, max_choices_file_bytes, text)) {
            std::vector<std::string> problems;
            probe.remembered_choices = parse_choices_text(text, problems);
            probe.remembered = true;
            for (const std::string& problem : problems)
                probe.lines.push_back({"WARNING", format_text("The remembered choices \"%s\": %s.",
                                                              path_for_line(file).c_str(), problem.c_str())});
        }
    }
    return probe;
}

FileStateOf target_file_state(const InstallTarget& target)
{
    struct Side {
        std::string folder;
        bool enabled;
    };
    std::vector<Side> sides;
    // The global set is always consulted, and the pack's own set too when the target is a pack;
    // only present folder entries count.
    std::vector<std::string> sets = {global_folder_name};
    if (target.scope == ModScope::pack)
        sets.push_back(target.pack);
    for (const std::string& set : sets) {
        const ModSet mods = read_mod_set(target.game, set);
        for (const SetEntry& entry : mods.entries)
            if (entry.present && entry.kind == SetEntryKind::folder)
                sides.push_back({mods.folder + "/" + entry.name, entry.enabled});
    }
    const std::string game_folder = target.game_folder;
    // The mod sets are read once, here; the returned function captures them by value and looks on
    // disk at each call. The game folder makes a file active at once; else an enabled mod holding
    // it makes it active and a disabled one only inactive. Example: a file found only in a
    // disabled mod gives inactive.
    return [sides, game_folder](const std::string& path) {
        if (!game_folder.empty() && !find_folding_case(game_folder, path).empty())
            return FileState::active;
        FileState state = FileState::missing;
        for (const Side& side : sides)
            if (!find_folding_case(side.folder, path).empty()) {
                if (side.enabled)
                    return FileState::active;
                state = FileState::inactive;
            }
        return state;
    };
}

StagedMod stage_scripted_mod(const std::string& source, const InstallTarget& target, const ScriptProbe& probe,
                             const ScriptChoices& choices, const InstallLimits& limits,
                             const InstallProgress& progress, const std::atomic<bool>* cancelled)
{
    // The files the choices select, in rank order and rooted at the script's folder, go to
    // stage_mod as its selection.
    SelectedFiles selected(script_files_to_install(probe.script, choices, target_file_state(target)), probe.root);
    return stage_mod(source, target, limits, progress, cancelled, &selected);
}

void remember_choices(const InstallTarget& target, const std::string& mod, const std::string& text,
                      std::vector<InstallLine>& lines)
{
    const std::string file = choices_file_path(target.game, set_folder_name(target.scope, target.pack), mod);
    // An empty path means there is no data folder; writing is then skipped and only the warning
    // below is added.
    std::string error = file.empty() ? std::string(no_data_directory) : std::string();
    try {
        if (error.empty()) {
            make_directories(choices_folder(target.game, set_folder_name(target.scope, target.pack)));
            write_file_atomically(file, text, error);
        }
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // A failure only adds a WARNING line; nothing is returned to stop the install.
    if (!error.empty())
        lines.push_back({"WARNING", format_text("Could not remember the installer choices of %s: %s", mod.c_str(),
                                                error.c_str())});
}

bool read_source_file(const std::string& source, const std::string& path, size_t most, std::string& bytes)
{
    if (is_folder_source(source)) {
        const std::string found = find_folding_case(source, path);
        return !found.empty() && read_small_file(found, most, bytes);
    }
    // An archive is listed through a filter matching the folded path; `met` turns true on the
    // wanted entry, and the stop check then ends the listing.
    const std::string wanted = ascii_lower(path);
    bool met = false;  // the listing stops after the file
    const ArchiveListing listing = list_archive(
        source, path_for_line(source),
        [&wanted, &met](const std::string& entry) {
            met = ascii_lower(entry) == wanted;
            return met;
        },
        most, nullptr, [&met](const std::string&) { return met; });
    // The first content read is the file; with no content the result is false.
    for (const auto& [entry, content] : listing.contents) {
        bytes = content;
        return true;
    }
    return false;
}

StagedMod stage_whole_then_probe(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                                 const InstallProgress& progress, const std::atomic<bool>* cancelled,
                                 ScriptProbe& probe)
{
    // The whole source is staged with no selection, so a non-zip archive is extracted once and
    // then probed as a folder.
    StagedMod whole = stage_mod(source, target, limits, progress, cancelled);
    probe = ScriptProbe();
    // A failed staging returns with a reset probe, so no script is seen.
    if (whole.status != InstallStatus::installed)
        return whole;
    probe = probe_install_script(whole.folder.path + "/" + whole.name, target, cancelled);
    // Its lines name the archive, not the folder it was extracted into.
    for (InstallLine& line : probe.lines)
        replace_all(line.text, path_for_line(whole.folder.path + "/" + whole.name), path_for_line(source));
    return whole;
}

StagedMod stage_scripted_from_whole(StagedMod& whole, const InstallTarget& target, const ScriptProbe& probe,
                                    const ScriptChoices& choices, const InstallLimits& limits,
                                    const InstallProgress& progress, const std::atomic<bool>* cancelled)
{
    // Scripted staging reads from the whole extraction, which is discarded afterwards; lines
    // naming the extracted path are rewritten to name the source.
    const std::string extracted = whole.folder.path + "/" + whole.name;
    StagedMod staged = stage_scripted_mod(extracted, target, probe, choices, limits, progress, cancelled);
    staged.source = whole.source;
    for (InstallLine& line : staged.lines)
        replace_all(line.text, extracted, whole.source);
    discard_staged_mod(whole);
    return staged;
}

InstallStatus place_scripted_mod(StagedMod& staged, const InstallTarget& target, const std::string& choices_text)
{
    const InstallStatus status = place_staged_mod(staged, target);
    // Choices are written only after the mod was placed.
    if (status == InstallStatus::installed)
        remember_choices(target, staged.name, choices_text, staged.lines);
    return status;
}

InstallStatus install_prepared_mod(InstallPreparation& preparation, const std::string& source,
                                   const InstallTarget& target, const ScriptChoices& choices,
                                   const InstallLimits& limits, std::vector<InstallLine>& lines,
                                   const InstallProgress& progress, const std::atomic<bool>* cancelled)
{
    const FileStateOf file_state = target_file_state(target);
    // Only a probe that found a script and was not refused places the mod with remembered choices;
    // that text is built before staging, from the probe's script and fresh file states.
    const bool scripted = preparation.probe.status == InstallStatus::installed && preparation.probe.found;
    const std::string text = scripted ? remembered_text(preparation.probe, choices, file_state) : std::string();
    StagedMod staged = finish_staging(preparation, source, target, choices, limits, progress, cancelled);
    const InstallStatus status =
        scripted ? place_scripted_mod(staged, target, text) : place_staged_mod(staged, target);
    lines.insert(lines.end(), staged.lines.begin(), staged.lines.end());
    return status;
}

std::string remembered_text(const ScriptProbe& probe, const ScriptChoices& choices, const FileStateOf& file_state)
{
    std::string version = probe.info.version;
    // Tabs, CRs and newlines in the version become spaces, keeping the version on its single
    // prefix line.
    for (char& c : version)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return (version.empty() ? std::string() : choices_version_prefix + version + "\n") +
           choices_text(probe.script, choices, file_state);
}

InstallPreparation prepare_install(const std::string& source, const InstallTarget& target,
                                   const InstallLimits& limits, const InstallProgress& progress,
                                   const std::atomic<bool>* cancelled)
{
    InstallPreparation preparation;
    preparation.probe = probe_install_script(source, target, cancelled);
    // A name already taken without Replace: stage_mod refuses it, before
    // any choice is asked for.
    const ScriptProbe& probe = preparation.probe;
    // Checked before any whole extraction, so a name that will be refused costs no deferred
    // staging.
    if (probe.found && !target.replace && is_plain_folder_name(probe.mod_name) &&
        entry_present(mod_set_folder(target.game, set_folder_name(target.scope, target.pack)) + probe.mod_name)) {
        preparation.probe = ScriptProbe();
        return preparation;
    }
    // Only a deferred archive is staged whole here; staged_whole tells finish_staging to reuse or
    // discard that extraction.
    if (preparation.probe.status == InstallStatus::installed && preparation.probe.deferred) {
        preparation.whole = stage_whole_then_probe(source, target, limits, progress, cancelled, preparation.probe);
        preparation.staged_whole = true;
    }
    return preparation;
}

StagedMod finish_staging(InstallPreparation& preparation, const std::string& source, const InstallTarget& target,
                         const ScriptChoices& choices, const InstallLimits& limits, const InstallProgress& progress,
                         const std::atomic<bool>* cancelled)
{
    ScriptProbe& probe = preparation.probe;
    // A refused probe stages nothing: any whole extraction is discarded, and the result carries
    // the probe's status and lines.
    if (probe.status != InstallStatus::installed) {
        discard_staged_mod(preparation.whole);
        StagedMod refused;
        refused.source = source;
        refused.status = probe.status;
        refused.lines = probe.lines;
        return refused;
    }
    // Without a script, the whole extraction is handed over as the staged mod, or else the source
    // is staged plainly.
    if (!probe.found)
        return preparation.staged_whole ? std::move(preparation.whole)
                                        : stage_mod(source, target, limits, progress, cancelled);
    StagedMod staged = preparation.staged_whole
                           ? stage_scripted_from_whole(preparation.whole, target, probe, choices, limits, progress,
                                                       cancelled)
                           : stage_scripted_mod(source, target, probe, choices, limits, progress, cancelled);
    // The probe's lines are put ahead of the staging's own lines.
    staged.lines.insert(staged.lines.begin(), probe.lines.begin(), probe.lines.end());
    return staged;
}

void abandon_install(InstallPreparation& preparation)
{
    // Frees a whole extraction that prepare_install made, when no install follows.
    discard_staged_mod(preparation.whole);
}
