/*
 * Runs the Install Mod window's installs off the frame thread and brings their results back to it.
 * start_install_of checks the target, takes a new generation and starts background work that, for
 * each source in turn, prepares the install, opens the wizard and waits when the script asks
 * anything, finishes staging, then posts the staged mod to the frame thread. Each post (progress,
 * wizard, staged mod, end) carries its generation, and the frame-thread handler ignores or
 * discards it unless the window is still running that generation. The worker never touches
 * install_window itself: only the functions it posts do.
 */
#include "install/install_window.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/browse_start.h"
#include "games/selection.h"
#include "install/install.h"
#include "install/install_names.h"
#include "install/install_scripted.h"
#include "install/install_wizard.h"
#include "modset/game_layout.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "modset/mod_version.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/typed_path.h"

InstallWindow install_window;

namespace {

// The worker reads this flag between sources and passes it to the staging calls;
// deliver_staged_mod also reads it, so a mod staged after the Cancel is discarded rather than
// placed.
void stop_running_install()
{
    if (install_window.cancel)
        install_window.cancel->store(true);
}

// A reset cancels the install first: its result, posted later, finds an
// older generation and is discarded.
const bool stop_install_registered = (register_program_reset("install", stop_running_install), true);
const ProgramRecord install_window_record{"install", install_window};

// Never reset: a result posted before a reset must not match a later one.
unsigned long last_generation = 0;

void log_install_lines(const std::vector<InstallLine>& lines)
{
    for (const InstallLine& line : lines)
        log_line(line.level, line.text);
}

// A late post from an older install, or one that arrives after deliver_end, would otherwise
// overwrite the progress a newer install shows.
void deliver_progress(unsigned long generation, size_t index, uint64_t done, uint64_t total,
                      const std::string& current)
{
    InstallWindow& w = install_window;
    if (!w.running || generation != w.generation)
        return;
    w.source_index = index;
    w.done = done;
    w.total = total;
    w.current = current;
}

// A staged mod and, when an installer script chose its files, the text of
// the choices to remember once it is placed.
struct StagedInstall {
    StagedMod staged;
    // Chooses place_scripted_mod, which also writes choices_text to the mod's choices file, over
    // place_staged_mod.
    bool scripted = false;
    std::string choices_text;
};

void deliver_staged_mod(unsigned long generation, const std::shared_ptr<StagedInstall>& install,
                        const InstallTarget& target)
{
    // Shares ownership with `install` while pointing at its `staged` member, so the staged mod
    // lives exactly as long as the StagedInstall does.
    const std::shared_ptr<StagedMod> staged(install, &install->staged);
    InstallWindow& w = install_window;
    const bool current = w.running && generation == w.generation;
    // A mod is placed only when its generation is still the running one and no Cancel was asked;
    // anything else is discarded here.
    if (!current || (w.cancel && w.cancel->load())) {
        // Cancelled, closed or reset meanwhile: the mod is not placed.
        discard_staged_mod(*staged);
        // A staging that succeeded but was cancelled logs one cancel line; a refused or failed
        // staging keeps its own lines; a stale generation logs nothing.
        if (current && staged->status == InstallStatus::installed)
            log_info(format_text("Cancelled the install of \"%s\".", path_for_line(staged->source).c_str()));
        else if (current)
            log_install_lines(staged->lines);
        return;
    }
    if (install->scripted)
        place_scripted_mod(*staged, target, install->choices_text);
    else
        place_staged_mod(*staged, target);
    log_install_lines(staged->lines);
    // The new mod is a new row of the mod windows and the Load Order window.
    if (selection.game_name == target.game)
        refresh_chosen_sets();
}

// Posted after the last source (or the Cancel that skipped the rest).
void deliver_end(unsigned long generation)
{
    InstallWindow& w = install_window;
    if (!w.running || generation != w.generation)
        return;
    // Closes any wizard this generation opened; running = false lets the next Install start.
    close_install_wizard(generation);
    w.running = false;
    w.cancel.reset();
}

void deliver_wizard(unsigned long generation, const std::string& source, const std::shared_ptr<const ScriptProbe>& probe,
                    const InstallTarget& target, const std::shared_ptr<WizardAnswer>& answer)
{
    InstallWindow& w = install_window;
    // The worker is blocked in answer->wait; answering cancel releases it instead of leaving it
    // waiting on a wizard that will never open.
    if (!w.running || generation != w.generation) {
        answer->give(WizardAnswer::cancel);
        return;
    }
    open_install_wizard(generation, source, probe, target, answer);
}

StagedInstall refused_install(const std::string& source, InstallStatus status, std::vector<InstallLine> lines)
{
    StagedInstall install;
    install.staged.source = source;
    install.staged.status = status;
    install.staged.lines = std::move(lines);
    return install;
}

// Off the frame thread: a source with an installer script of options opens
// the wizard and waits for its answer; its choices select what is staged.
StagedInstall stage_with_script(unsigned long generation, const std::string& source, const InstallTarget& target,
                                const InstallProgress& progress, const std::atomic<bool>& cancelled)
{
    // Default limits; for an archive that is no zip this already stages the whole archive, so
    // every early return below must abandon or finish the preparation.
    InstallPreparation preparation = prepare_install(source, target, InstallLimits(), progress, &cancelled);
    const ScriptProbe& probe = preparation.probe;
    StagedInstall install;
    ScriptChoices choices;
    // A refused probe or a source without a script skips the choices: finish_staging then returns
    // the refusal (status and lines) or the mod as stage_mod stages it.
    if (probe.status == InstallStatus::installed && probe.found) {
        const FileStateOf file_state = target_file_state(target);
        // The script's defaults for the current file states; when the script asks nothing these
        // are the choices used, without a wizard.
        choices = default_choices(probe.script, file_state);
        if (script_has_options(probe.script)) {
            auto answer = std::make_shared<WizardAnswer>();
            // A copy for the frame thread, since `preparation` stays here and is passed to
            // finish_staging later.
            auto shown = std::make_shared<const ScriptProbe>(probe);
            post_to_frame_thread([generation, source, shown, target, answer] {
                deliver_wizard(generation, source, shown, target, answer);
            });
            // Blocks this worker until the wizard answers or `cancelled` is set; anything but
            // install drops what was staged whole.
            if (answer->wait(cancelled, choices) != WizardAnswer::install) {
                abandon_install(preparation);
                return refused_install(source, InstallStatus::cancelled,
                                       {{"INFO", format_text("Cancelled the install of \"%s\".", source.c_str())}});
            }
        }
        install.scripted = true;
        // Computed now, with the file states from before the install, and written only after
        // placement.
        install.choices_text = remembered_text(probe, choices, file_state);
    }
    install.staged = finish_staging(preparation, source, target, choices, InstallLimits(), progress, &cancelled);
    return install;
}

// The name stage_mod will give the mod of `source`.
std::string planned_mod_name(const std::string& source)
{
    std::error_code code;
    // The error_code form does not throw: a path that cannot be read counts as no folder and is
    // named as an archive.
    const bool folder = std::filesystem::is_directory(native_path(source), code);
    return folder ? mod_name_for_folder(path_last_name(source)) : mod_name_for_archive(path_last_name(source));
}

// The sources Install would install now.
std::vector<std::string> window_sources()
{
    const InstallWindow& w = install_window;
    // Several picked archives stand for the typed path, which is then ignored.
    if (!w.picked.empty())
        return w.picked;
    const std::string source = expand_typed_path(w.path);
    return source.empty() ? std::vector<std::string>() : std::vector<std::string>{source};
}

// Whether the window's offer to update with `source` into `scope` was declined.
bool update_declined(const std::string& source, ModScope scope)
{
    const InstallWindow& w = install_window;
    // Offers hold only for the scope they were found for; for another scope nothing counts as
    // declined, so the update stays on.
    if (w.updates_scope != scope)
        return false;
    for (const UpdateOffer& offer : w.updates)
        if (offer.source == source && !offer.chosen)
            return true;
    return false;
}

// The loaded game's extra folders, for the window's choice.
void read_install_folders()
{
    install_window.folders.clear();
    const GameLayout layout = read_game_layout(selection.game_name);
    // Index 0 of the layout's folders is not offered; only the ones after it are.
    for (size_t i = 1; i < layout.folders.size(); ++i)
        install_window.folders.push_back(layout.folders[i].name);
}

}  // namespace

void find_update_offers()
{
    InstallWindow& w = install_window;
    // Everything the offers depend on, e.g. "G\nP\np7\n~/a.zip" for pack scope at sets generation
    // 7; any change finds them again, and every offer starts chosen.
    std::string key = selection.game_name + '\n' + selection.pack_name + '\n' +
                      (w.scope == ModScope::global ? "g" : "p") + std::to_string(chosen_sets.generation) + '\n' +
                      w.path;
    for (const std::string& picked : w.picked)
        key += '\n' + picked;
    if (key == w.updates_for && w.updates_scope == w.scope)
        return;
    w.updates_for = key;
    w.updates_scope = w.scope;
    w.updates.clear();
    // The key is kept even here, so an empty game or a pack scope without a pack is not retried
    // each frame.
    if (selection.game_name.empty() || (w.scope == ModScope::pack && selection.pack_name.empty()))
        return;
    try {
        const ModSet set = read_mod_set(selection.game_name, set_folder_name(w.scope, selection.pack_name));
        for (const std::string& source : window_sources()) {
            UpdateOffer offer;
            offer.source = source;
            offer.new_name = planned_mod_name(source);
            // Only a source whose planned name updates a mod already in the set becomes an offer.
            offer.old_name = mod_updated_by(set, offer.new_name);
            if (!offer.old_name.empty())
                w.updates.push_back(offer);
        }
    } catch (const std::exception&) {
        // A path the file functions cannot hold offers nothing; Install says why.
    }
}

void choose_update_offer(size_t index, bool chosen)
{
    if (index < install_window.updates.size())
        install_window.updates[index].chosen = chosen;
}

void open_install_window()
{
    if (selection.game_name.empty())
        return;
    install_window.open = true;
    // Into the pack when one is chosen, else the global mods.
    install_window.scope = selection.pack_name.empty() ? ModScope::global : ModScope::pack;
    install_window.into.clear();
    read_install_folders();
}

void choose_install_window_folder(const std::string& name)
{
    // The folder was resolved into the running install's target when it started; the choice is
    // held until it ends.
    if (!install_window.running)
        install_window.into = name;
}

void close_install_window()
{
    // The running install keeps `running` until deliver_end; its staged mods arrive with the flag
    // set and are discarded.
    stop_running_install();
    install_window.open = false;
    // A drop on the closed window goes to the mods folder.
    install_window.into.clear();
}

void browse_for_install_archive()
{
    InstallWindow& w = install_window;
    if (w.running)
        return;
    const std::string start = archive_browse_start(w.path);
    std::string error;
    std::vector<std::string> chosen;
    if (!platform_choose_archives(chosen, start, error)) {
        if (!error.empty())
            log_error(format_text("Unable to open the file dialog: %s", error.c_str()));
        return;
    }
    // A single path goes into the 1024-byte buffer only when it fits with its terminator; a longer
    // one, e.g. 1030 characters, becomes picked[0] rather than being cut short.
    if (chosen.size() == 1 && chosen[0].size() < sizeof w.path) {
        // std::string::copy writes no terminator, hence the next line.
        chosen[0].copy(w.path, sizeof w.path - 1);
        w.path[chosen[0].size()] = '\0';
        w.picked.clear();
    } else {
        w.picked = chosen;
        // The field shows no typed path while the picked archives stand for it.
        w.path[0] = '\0';
    }
}

bool start_install_from_window()
{
    InstallWindow& w = install_window;
    if (w.running)
        return false;
    if (!w.picked.empty())
        return start_install_of(w.picked, w.scope);
    const std::string source = expand_typed_path(w.path);
    if (source.empty()) {
        log_error("Choose an archive or a folder to install.");
        return false;
    }
    return start_install_of({source}, w.scope);
}

bool start_install_of(const std::vector<std::string>& sources, ModScope scope)
{
    InstallWindow& w = install_window;
    if (w.running) {
        log_error("An install is running: wait for it to end, then try again.");
        return false;
    }
    if (sources.empty())
        return false;
    if (selection.game_name.empty()) {
        log_error("Load a game to install mods into.");
        return false;
    }
    const bool global = scope == ModScope::global;
    if (!global && selection.pack_name.empty()) {
        log_error("Choose a pack to install into, or install into the global mods.");
        return false;
    }
    std::vector<InstallLine> lines;
    InstallTarget target;
    InstallStatus resolved = resolve_install_target(selection.game_name, global ? std::string() : selection.pack_name,
                                                    w.replace, target, lines);
    // The Into folder is checked only once the game or pack resolved; one the game no longer has
    // refuses with a line.
    if (resolved == InstallStatus::installed)
        resolved = choose_install_folder(w.into, target, lines);
    log_install_lines(lines);
    if (resolved != InstallStatus::installed)
        return false;

    // An install started while the window was closed (from a drop) still needs the folder list the
    // window shows.
    if (!w.open)
        read_install_folders();
    w.open = true;
    w.scope = scope;
    // last_generation is never reset, so every start gets a number no earlier post carries.
    w.generation = ++last_generation;
    w.running = true;
    w.sources = sources;
    w.source_index = 0;
    w.done = 0;
    w.total = 0;
    w.current.clear();
    const unsigned long generation = w.generation;
    // One copy of the target per source, so each source's update flag follows its own offer.
    std::vector<InstallTarget> targets(sources.size(), target);
    for (size_t index = 0; index < sources.size(); ++index)
        targets[index].update = !update_declined(sources[index], scope);
    // Captures copies only: the worker holds no reference to the window.
    w.cancel = start_background_work([generation, sources, targets](const std::atomic<bool>& cancelled) {
        for (size_t index = 0; index < sources.size() && !cancelled.load(); ++index) {
            const InstallTarget& target = targets[index];
            // At most one progress post per whole per cent (and per entry).
            uint64_t last_shown = UINT64_MAX;
            std::string last_entry;
            const InstallProgress progress = [&](uint64_t done, uint64_t total, const std::string& entry) {
                // Whole per cent, or raw bytes when the total is unknown (0); e.g. total 2000 with
                // done 30 then 39 gives step 1 twice, and the second is not posted unless the
                // entry changed.
                const uint64_t step = total == 0 ? done : done * 100 / total;
                if (step == last_shown && entry == last_entry)
                    return;
                last_shown = step;
                last_entry = entry;
                post_to_frame_thread([generation, index, done, total, entry] {
                    deliver_progress(generation, index, done, total, entry);
                });
            };
            // Held by shared_ptr so the posted function can be copied and the result lives until
            // it is delivered.
            auto staged = std::make_shared<StagedInstall>(
                stage_with_script(generation, sources[index], target, progress, cancelled));
            post_to_frame_thread([generation, staged, target] { deliver_staged_mod(generation, staged, target); });
        }
        // Posted after a Cancel too, so `running` is always cleared.
        post_to_frame_thread([generation] { deliver_end(generation); });
    });
    // No thread was started: `running` is undone so Install can be tried again, though the
    // generation stays taken.
    if (!w.cancel) {
        log_error("Could not start the install: no thread to run it.");
        w.running = false;
        return false;
    }
    return true;
}

void cancel_install_from_window()
{
    // As closing the window does, but the window stays open to show the end.
    stop_running_install();
}
