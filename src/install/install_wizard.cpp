/*
 * Keeps the one wizard record and the actions on it: opening it on a probed script with remembered
 * or default choices, moving through only the steps whose conditions hold, applying clicks, and
 * ending it. The install runs off the frame thread and blocks in WizardAnswer::wait, while the
 * frame thread changes the record. give hands over Install with the choices, or Cancel, and only
 * the first answer counts. Pictures load on background work and are posted back to
 * deliver_picture, which drops any result whose generation no longer matches the open wizard.
 * close_wizard clears everything, so each open starts clean.
 */
#include "install/install_wizard.h"

#include <algorithm>
#include <chrono>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "install/install_picture.h"
#include "log/log.h"
#include "platform/platform.h"

// The one record every action below shares; the view reads and draws it each frame.
InstallWizard install_wizard;

namespace {

// A reset cancels the waiting install and lets the pictures go.
void reset_wizard()
{
    InstallWizard& w = install_wizard;
    // Answering cancel unblocks an install still waiting; if Install was already given, give
    // ignores this.
    if (w.answer)
        w.answer->give(WizardAnswer::cancel);
    for (WizardPicture& picture : w.pictures) {
        // Asks a picture still loading to stop; a late delivery finds no entry once pictures is
        // cleared, so it changes nothing.
        if (picture.work)
            picture.work->store(true);
        // A texture is freed only when the view made one and left its release function.
        if (picture.texture != nullptr && picture.release != nullptr)
            picture.release(picture.texture);
    }
    w.pictures.clear();
}

// The comma expression registers the reset during static initialisation, so a program reset runs
// reset_wizard.
const bool reset_wizard_registered = (register_program_reset("install", reset_wizard), true);
const ProgramRecord install_wizard_record{"install", install_wizard};

// Pictures are shown at most this large.
constexpr int picture_side = 480;
// read_source_file gets this as its limit, so larger picture files are not decoded.
constexpr size_t max_picture_bytes = 32u * 1024 * 1024;

bool shown(size_t step)
{
    const InstallWizard& w = install_wizard;
    // A step is shown only when a script is open, its index is in range, and its conditions hold
    // under the choices so far and the target's file state.
    return w.probe && step < w.probe->script.steps.size() &&
           step_visible(w.probe->script, w.choices, step, w.file_state);
}

// The first shown step from `from` on, or the number of steps.
size_t next_shown(size_t from)
{
    // With no probe the count is 0, so the result is from itself and nothing is shown.
    const size_t count = install_wizard.probe ? install_wizard.probe->script.steps.size() : 0;
    while (from < count && !shown(from))
        ++from;
    // Example: of steps 0 to 3 with step 1 hidden, next_shown(1) gives 2; with 2 and 3 hidden as
    // well it gives 4, the count.
    return from;
}

void close_wizard()
{
    // The reset runs while answer is still set, so an install nobody answered is told cancel.
    reset_wizard();
    InstallWizard& w = install_wizard;
    w.open = false;
    w.answer.reset();
    w.probe.reset();
    w.file_state = FileStateOf();
    w.passed.clear();
    w.vanished.clear();
}

// The source's entry for a path relative to the folder holding `fomod`.
std::string picture_entry(const ScriptProbe& probe, const std::string& path)
{
    // With an empty root the path stands as it is; root "a" and path "img/x.png" give
    // "a/img/x.png".
    return probe.root.empty() ? path : probe.root + "/" + path;
}

void deliver_picture(unsigned long generation, const std::string& path, bool decoded,
                     const std::shared_ptr<std::vector<unsigned char>>& pixels, int width, int height,
                     const std::string& error)
{
    InstallWizard& w = install_wizard;
    // A result for an earlier wizard, or arriving after the close, is thrown away; the generation
    // tells two wizards apart.
    if (!w.open || w.generation != generation)
        return;
    for (WizardPicture& picture : w.pictures)
        if (picture.path == path && picture.state == WizardPicture::loading) {
            // The work has ended, so its cancel flag is no longer needed.
            picture.work.reset();
            if (!decoded) {
                picture.state = WizardPicture::failed;
                log_line("WARNING",
                         format_text("\"%s\": the picture \"%s\" cannot be shown: %s.", path_for_line(w.source).c_str(),
                                     path_for_line(path).c_str(), error.c_str()));
                return;
            }
            picture.state = WizardPicture::ready;
            // The pixels move out of the shared buffer; the view makes the texture from them and
            // then clears them.
            picture.pixels = std::move(*pixels);
            picture.width = width;
            picture.height = height;
        }
}

}  // namespace

void WizardAnswer::give(State given, const ScriptChoices& chosen)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first answer counts: a Cancel after an Install, or the reverse, is ignored.
        if (state != waiting)
            return;
        state = given;
        choices = chosen;
    }
    // Notified after the lock is released, so the woken waiter does not block on it.
    changed.notify_all();
}

WizardAnswer::State WizardAnswer::wait(const std::atomic<bool>& cancelled, ScriptChoices& chosen)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Wakes at least every 50 ms to check cancelled, because setting that flag sends no
    // notification.
    while (state == waiting && !cancelled.load())
        changed.wait_for(lock, std::chrono::milliseconds(50));
    // Once cancelled while waiting, the state is fixed at cancel, so a later give changes nothing.
    if (state == waiting)
        state = cancel;
    chosen = choices;
    return state;
}

void open_install_wizard(unsigned long generation, const std::string& source,
                         const std::shared_ptr<const ScriptProbe>& probe, const InstallTarget& target,
                         const std::shared_ptr<WizardAnswer>& answer)
{
    // An open wizard is answered cancel before its record is replaced, so its install does not
    // wait forever.
    if (install_wizard.open)
        wizard_cancel();
    close_wizard();
    InstallWizard& w = install_wizard;
    w.open = true;
    w.generation = generation;
    w.source = source;
    w.probe = probe;
    w.answer = answer;
    w.file_state = target_file_state(target);
    // -1 means no option is focused, so the description falls back to the first chosen option.
    w.focus_group = w.focus_option = -1;
    if (probe->remembered) {
        // Choices are matched by name; those the script no longer offers are collected in
        // vanished, logged here, and listed by the view.
        w.choices = named_choices(probe->script, probe->remembered_choices, w.file_state, w.vanished);
        for (const NamedChoice& choice : w.vanished)
            log_line("WARNING", format_text("\"%s\": the remembered option \"%s / %s / %s\" is no longer offered.",
                                            path_for_line(source).c_str(), choice.step.c_str(), choice.group.c_str(),
                                            choice.option.c_str()));
    } else {
        w.choices = default_choices(probe->script, w.file_state);
    }
    // Equals the step count when no step is shown; the view then offers only Install.
    w.step = next_shown(0);
}

bool wizard_has_next()
{
    const InstallWizard& w = install_wizard;
    // Next is offered only when some later step is shown; on the last shown step, Install takes
    // its place.
    return w.probe && w.step < w.probe->script.steps.size() && next_shown(w.step + 1) < w.probe->script.steps.size();
}

bool wizard_has_back()
{
    return !install_wizard.passed.empty();
}

void wizard_next()
{
    InstallWizard& w = install_wizard;
    if (!wizard_has_next())
        return;
    // The step left is pushed so that Back returns to it, skipping any hidden steps between them.
    w.passed.push_back(w.step);
    w.step = next_shown(w.step + 1);
    w.focus_group = w.focus_option = -1;
}

void wizard_back()
{
    InstallWizard& w = install_wizard;
    if (w.passed.empty())
        return;
    // Back returns to the recorded step rather than working the conditions out backwards.
    w.step = w.passed.back();
    w.passed.pop_back();
    w.focus_group = w.focus_option = -1;
}

void wizard_click(size_t group, size_t option)
{
    InstallWizard& w = install_wizard;
    // Ignored when no step is shown, as when the step index reached the count.
    if (!w.open || !w.probe || w.step >= w.probe->script.steps.size())
        return;
    // click_option applies the group's rules to this step's choices, for example clearing the
    // other option of a choose-one group.
    click_option(w.probe->script, w.choices, w.step, group, option, w.file_state);
    wizard_focus(group, option);
}

void wizard_focus(size_t group, size_t option)
{
    install_wizard.focus_group = static_cast<int>(group);
    install_wizard.focus_option = static_cast<int>(option);
}

void wizard_install()
{
    InstallWizard& w = install_wizard;
    if (!w.open)
        return;
    // The choices go to the install before close_wizard; the cancel its reset then gives is
    // ignored, since the answer is no longer waiting.
    if (w.answer)
        w.answer->give(WizardAnswer::install, w.choices);
    close_wizard();
}

void wizard_cancel()
{
    InstallWizard& w = install_wizard;
    if (!w.open)
        return;
    if (w.answer)
        w.answer->give(WizardAnswer::cancel);
    close_wizard();
}

void close_install_wizard(unsigned long generation)
{
    // Only the wizard of that install is closed; one opened since for a newer generation stays
    // open.
    if (install_wizard.open && install_wizard.generation == generation)
        wizard_cancel();
}

WizardPicture* wizard_picture(const std::string& path)
{
    InstallWizard& w = install_wizard;
    // An empty path, or no open script, gives null, and the view then draws nothing.
    if (path.empty() || !w.open || !w.probe)
        return nullptr;
    // Each request ticks the clock, so last_use orders the pictures by their latest request.
    ++w.picture_clock;
    for (WizardPicture& picture : w.pictures)
        if (picture.path == path) {
            picture.last_use = w.picture_clock;
            return &picture;
        }
    // At the limit, the picture requested longest ago is cancelled, its texture freed and the
    // entry erased; the list keeps pointers to the others valid.
    if (w.pictures.size() >= max_wizard_pictures) {
        const auto oldest = std::min_element(w.pictures.begin(), w.pictures.end(),
                                             [](const WizardPicture& a, const WizardPicture& b) {
                                                 return a.last_use < b.last_use;
                                             });
        if (oldest->work)
            oldest->work->store(true);
        if (oldest->texture != nullptr && oldest->release != nullptr)
            oldest->release(oldest->texture);
        w.pictures.erase(oldest);
    }
    w.pictures.emplace_back();
    WizardPicture& picture = w.pictures.back();
    picture.path = path;
    picture.last_use = w.picture_clock;
    const std::string entry = picture_entry(*w.probe, path);
    if (entry.empty()) {
        picture.state = WizardPicture::failed;
        return &picture;
    }
    // Values are copied into the work rather than read from the record, since the work runs off
    // the frame thread.
    const unsigned long generation = w.generation;
    const std::string source = w.probe->read_from;
    picture.work = start_background_work([generation, source, entry, path](const std::atomic<bool>& cancelled) {
        std::string bytes;
        std::string error = "it cannot be read";
        auto pixels = std::make_shared<std::vector<unsigned char>>();
        int width = 0, height = 0;
        bool decoded = false;
        // A cancelled work or failed read leaves decoded false with the error "it cannot be read";
        // decode_picture may set its own error.
        if (!cancelled.load() && read_source_file(source, entry, max_picture_bytes, bytes))
            decoded = decode_picture(bytes, picture_side, *pixels, width, height, error);
        // The result is posted back, so deliver_picture touches the record only on the frame
        // thread.
        post_to_frame_thread([generation, path, decoded, pixels, width, height, error] {
            deliver_picture(generation, path, decoded, pixels, width, height, error);
        });
    });
    // When no work could start, the picture is marked failed so the view stops showing Loading.
    if (!picture.work)
        picture.state = WizardPicture::failed;
    return &picture;
}
