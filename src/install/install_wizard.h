#pragma once
// The installer wizard's record and actions: an archive's installer script
// shown one step at a time (Back, Next, Install, Cancel), each group under
// its rules, the hovered or chosen option's description and picture. The
// install waiting off the frame thread gets the choices (or the Cancel)
// through a WizardAnswer. Nothing here draws (install_wizard_view.cpp
// does); tests call the actions directly.
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/background_work.h"
#include "install/install.h"
#include "install/install_script_plan.h"
#include "install/install_scripted.h"

// What the wizard answers the install waiting for it.
struct WizardAnswer {
    enum State { waiting, install, cancel };
    std::mutex mutex;
    std::condition_variable changed;
    State state = waiting;
    ScriptChoices choices;

    void give(State given, const ScriptChoices& chosen = ScriptChoices());
    // Waits until answered or `cancelled` is set (then cancel).
    State wait(const std::atomic<bool>& cancelled, ScriptChoices& chosen);
};

// A picture of the script, decoded off the frame thread. The view makes the
// texture from `pixels` (then dropped) and leaves `release` to free it.
struct WizardPicture {
    enum State { loading, ready, failed } state = loading;
    std::string path;                  // relative to the folder holding `fomod`
    std::vector<unsigned char> pixels; // RGBA, until the texture is made
    int width = 0;
    int height = 0;
    void* texture = nullptr;
    void (*release)(void* texture) = nullptr;
    unsigned long last_use = 0;
    CancelFlag work;
};

// At most this many pictures are kept at a time.
constexpr size_t max_wizard_pictures = 4;

struct InstallWizard {
    bool open = false;
    unsigned long generation = 0;  // of the install waiting for it
    std::string source;
    std::shared_ptr<const ScriptProbe> probe;
    FileStateOf file_state;
    ScriptChoices choices;
    size_t step = 0;                    // the step shown (index into the script's steps)
    std::vector<size_t> passed;         // the steps shown before it, for Back
    std::vector<NamedChoice> vanished;  // remembered options the script no longer has
    int focus_group = -1;               // the option whose description shows
    int focus_option = -1;
    std::shared_ptr<WizardAnswer> answer;
    std::list<WizardPicture> pictures;  // a list: a picture handed out stays where it is
    unsigned long picture_clock = 0;
};

extern InstallWizard install_wizard;

// Opens the wizard on `probe` of `source` for the install of `generation`
// into `target`: the remembered choices preselected by name (the vanished
// ones listed), else the defaults; the first step shown. A wizard already
// open is cancelled first.
void open_install_wizard(unsigned long generation, const std::string& source,
                         const std::shared_ptr<const ScriptProbe>& probe, const InstallTarget& target,
                         const std::shared_ptr<WizardAnswer>& answer);

// Whether the current step is shown by its conditions, and whether a shown
// step follows it.
bool wizard_has_next();
bool wizard_has_back();

// "Next": the next shown step (steps hidden by the choices so far are
// skipped). "Back": the step shown before.
void wizard_next();
void wizard_back();

// A click on option `option` of group `group` of the current step (its
// group's rules apply), which also makes it the option described.
void wizard_click(size_t group, size_t option);

// The hovered option becomes the one described.
void wizard_focus(size_t group, size_t option);

// "Install": hands the choices to the waiting install and closes.
void wizard_install();

// "Cancel", or the window closed: the install is cancelled.
void wizard_cancel();

// Closes the wizard of `generation` (its install ended or was cancelled).
void close_install_wizard(unsigned long generation);

// The picture at `path` (relative to the folder holding `fomod`): started
// loading off the frame thread the first time, the least recently used one
// dropped beyond max_wizard_pictures. Null for an empty path.
WizardPicture* wizard_picture(const std::string& path);
