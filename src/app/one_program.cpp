#include "app/one_program.h"

#include <SDL.h>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/hand_over.h"
#include "install/install_drop.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"
#include "ui/sdl_window.h"

namespace {

// Why this start runs on its own; empty when it is the one program.
std::string note;

// The line of a start that runs on its own, with the reason.
std::string on_its_own(const std::string& reason)
{
    return format_text("This program runs on its own: a later start opens a program of its own rather than "
                       "handing it its files (%s).",
                       reason.c_str());
}

// The data directory with its links resolved, so that every way of naming
// it gives one id; as given when it cannot be resolved.
std::string resolved_data_directory()
{
    const std::string folder = data_directory();
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(native_path(folder), error);
    return error ? folder : narrow_path(resolved);
}

// On the platform's thread: the files go to the frame thread, which alone
// touches the program's records.
void received(const std::vector<std::string>& files)
{
    post_to_frame_thread([files] {
        try {
            take_handed_over_files(files);
        } catch (const std::exception& e) {
            log_error(e.what());
        }
        if (sdl_window != nullptr) {
            if ((SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MINIMIZED) != 0)
                SDL_RestoreWindow(sdl_window);
            SDL_RaiseWindow(sdl_window);
        }
    });
}

}  // namespace

bool handed_over_to_running_program(const std::vector<std::string>& files)
{
    try {
        const std::string folder = resolved_data_directory();
        if (folder.empty())
            return false;  // start-up says there is no data directory
        std::vector<std::string> absolute;
        for (const std::string& file : files) {
            try {
                absolute.push_back(absolute_path(file));
            } catch (const std::exception&) {
                absolute.push_back(file);
            }
        }
        std::string reason;
        const InstanceClaim claim = platform_claim_instance(instance_id_for(folder), absolute, received, reason);
        if (claim == InstanceClaim::alone)
            note = on_its_own(reason);
        if (claim != InstanceClaim::handed_over)
            return false;
        log_info(absolute.empty() ? std::string("The program already runs for this data directory: its window "
                                                "was raised.")
                                  : format_text("Handed %s file%s to the program already running for this data "
                                                "directory.",
                                                std::to_string(absolute.size()).c_str(),
                                                absolute.size() == 1 ? "" : "s"));
        return true;
    } catch (const std::exception& e) {
        note = on_its_own(e.what());
        return false;
    }
}

void log_one_program_note()
{
    if (!note.empty())
        log_info(note);
    note.clear();
}

void release_one_program()
{
    platform_release_instance();
}
