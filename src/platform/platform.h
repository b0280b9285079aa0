#pragma once
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

// The small platform layer: every call into one operating system lives behind
// these functions. platform_win32.cpp implements them with Win32, and
// platform_posix.cpp with POSIX programs (xdg-open, zenity, posix_spawn); the
// calls that need SDL or GLib (the window's handle, the trash) live in
// platform_desktop_posix.cpp and platform_desktop_win32.cpp, which only the
// desktop program links.

// The separator of the paths the program builds: '\\' on Windows, '/' elsewhere.
#ifdef _WIN32
constexpr char path_separator = '\\';
#else
constexpr char path_separator = '/';
#endif

// `path` ready for a line: each of its separators the system's own, so that
// a path joined from parts (the data directory's "C:\...\tallowick\" and
// "overwrite/G/P") shows one kind: '\\' on Windows, where '/' separates
// too; unchanged elsewhere, where '\\' is a character of a name. Every line
// that shows a path the program or a loader built shows it through this.
std::string path_for_line(std::string path);

#ifdef _WIN32
// Narrow text to the wide form of the Windows file functions and back, in the
// code page those functions use for narrow text: UTF-8 when the runtime locale
// is a UTF-8 one, otherwise the ANSI code page (the OEM code page when the
// file functions have been switched to it). A byte sequence invalid in that
// code page, or a character it cannot hold exactly, raises std::system_error
// with the Windows error code.
std::wstring platform_widen(const std::string& text);
std::string platform_narrow(const std::wstring& text);

// The form of the absolute path `path` that the file functions take beyond
// MAX_PATH: from 248 characters on (the longest folder CreateDirectoryW
// makes without it), "\\?\" (or "\\?\UNC\" for a share) before the path
// with its separators as backslashes and its "." and ".." parts resolved, as
// the system would without the prefix. A shorter, relative or prefixed path
// comes back as it is. platform_short_path undoes the prefix, for lines.
std::wstring platform_long_path(const std::wstring& path);
std::wstring platform_short_path(const std::wstring& path);

// Removes the file, link or folder at `path` with all it holds (read-only
// files too, a link as a link), however deep: paths beyond MAX_PATH are
// reached in their long form. A missing entry is no error. False with the
// system's error in `error` (what was removed stays removed).
bool platform_remove_tree(const std::wstring& path, std::error_code& error);
#endif

// The native handle of the program window (HWND on Windows), owner of shell
// requests and dialogs; null when unknown. Set by the shell at start-up.
extern void* native_window;

// Asks SDL for the native handle of `window`; null when SDL cannot tell.
struct SDL_Window;
void* platform_query_native_window(SDL_Window* window);

// Restricts where the program's DLLs may come from: the "x86" folder beside
// the program's own executable is added to the DLL search path (Windows); no
// effect elsewhere.
void platform_set_dll_directory();

// Makes the folder of the program's own executable the current directory
// (Windows), where Play finds loader.exe: "Open with" starts the program in
// the opened file's folder. Nothing elsewhere, where the launcher starts the
// program in its folder. False when the folder could not be entered.
bool platform_enter_program_folder();

// Opens `folder` in the file explorer ("explore"). Returns without waiting.
// False when the request could not even be made.
bool platform_explore_folder(const std::string& folder);

// Opens `file` with the program associated with it ("open", retried with
// "edit" when Windows knows no "open" for the type). Returns without waiting.
bool platform_open_file(const std::string& file);

// Shows the system's open-file dialog for an executable, titled "Select your
// game executable". On Windows it starts from the text in `buffer` and
// `initial_folder` and shows .exe files; elsewhere, where games are seldom
// .exe files, it shows all files (the .exe filter offered second) and
// starts in `initial_folder`, else in the user's home folder (never in the
// program's own folder, which holds loader.exe).
// On confirmation writes the chosen path into `buffer` (at most size - 1
// bytes, zero-terminated) and returns true; on cancel leaves `buffer` alone.
// Sets `error` when no dialog could be shown. Blocks until it is closed.
bool platform_choose_executable(char* buffer, size_t size, const std::string& initial_folder,
                                std::string& error);

// Shows the system's folder dialog, titled "Select the folder the mods go
// over", starting in `initial_folder` (when it exists). On confirmation
// writes the chosen folder's full path into `buffer` (at most size - 1 bytes,
// zero-terminated; a longer path counts as a cancel) and returns true; on
// cancel leaves `buffer` alone. Sets `error` when no dialog could be shown.
// Blocks until it is closed.
bool platform_choose_folder(char* buffer, size_t size, const std::string& initial_folder, std::string& error);

// Shows the system's open-file dialog for mod archives, titled "Select the
// mod archives", where several files may be picked, starting in
// `initial_folder` (empty: the user's home folder on Linux, the dialog's own
// choice on Windows) and showing the archive types mods come in (.zip .7z
// .rar .tar .tar.gz .tgz .tar.bz2 .tar.xz .tar.zst), with every file offered
// second. On confirmation puts the full paths of the chosen files into
// `chosen` and returns true; on cancel leaves `chosen` alone. Sets `error`
// when no dialog could be shown. Blocks until it is closed; the current
// directory stays as it was.
bool platform_choose_archives(std::vector<std::string>& chosen, const std::string& initial_folder,
                              std::string& error);

// Makes `folder` the process's current directory; false on failure.
bool platform_set_current_directory(const std::string& folder);

// Starts the program at `application` in `directory`, never waiting for it,
// with `arguments`: on POSIX as its argv (argv[0] included), and the child is
// reaped when it ends, so no zombie is left; on Windows joined by
// join_option_pairs (common/command_line.h) into its whole command line.
// Returns false and sets `error` (a readable reason) when it could not be
// started.
bool platform_start_process(const std::string& application, const std::vector<std::string>& arguments,
                            const std::string& directory, std::string& error);

// The environment variable naming the descriptor that holds the program's
// own standard error, which platform_start_watched_process passes (a decimal
// number, 3 or more). POSIX only.
constexpr const char* game_stderr_variable = "TALLOWICK_GAME_STDERR_FD";

// A process started by platform_start_watched_process: its process id (a
// process handle on Windows) and the read end of the pipe that is its
// standard error. -1: none (or already closed).
struct WatchedProcess {
    std::intptr_t process = -1;
    std::intptr_t output = -1;
};

// Starts `application` like platform_start_process, but with its standard
// error a pipe whose read end goes into `started`; standard input and output
// stay the program's. On POSIX the program's own standard error (or
// /dev/null, without one) is also passed on another descriptor named by
// game_stderr_variable (below; the loader's side of this is
// loader/loader_report.h), for what the child starts.
// On Windows the child inherits the pipe as its standard error handle
// (STARTF_USESTDHANDLES) and a console program gets no window of its own
// (CREATE_NO_WINDOW). The caller reads with platform_read_watched_output and
// must end with platform_wait_watched_process. False with `error` set when
// nothing was started (nothing is then left open).
bool platform_start_watched_process(const std::string& application, const std::vector<std::string>& arguments,
                                    const std::string& directory, WatchedProcess& started, std::string& error);

// Reads what the child wrote next on its standard error into `buffer`:
// the count of bytes read, blocking until some arrive; 0 once the pipe has
// ended (every writer closed it) or cannot be read.
size_t platform_read_watched_output(const WatchedProcess& watched, char* buffer, size_t size);

// Closes the pipe's read end when still open (the child's further writes
// then fail), leaving the child running and its process unwaited.
void platform_close_watched_output(WatchedProcess& watched);

// Closes the pipe's read end (when still open) and waits for the child to
// end: its exit status (POSIX: 128 + N when signal N ended it; Windows: the
// exit code), or -1 when it cannot be waited for. Leaves `watched` empty.
std::int64_t platform_wait_watched_process(WatchedProcess& watched);

// Creates the file `path`, which must not exist yet (nor a link there), writes
// `bytes` into it, flushes it to the disk and closes it, checking each step.
// False with a readable reason in `error` on any failure; the file may then be
// left behind, part-written, for the caller to remove.
bool platform_write_new_file(const std::string& path, const std::string& bytes, std::string& error);

// Renames the file `source` over `target` in one step, replacing what is at
// `target` (a link there is replaced, not followed), and flushes the change to
// the disk (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH). False with a readable reason in `error`.
bool platform_replace_file(const std::string& source, const std::string& target, std::string& error);

// True when this user may run the file at `path` as a program: its execute
// permission (POSIX, access X_OK). Always true on Windows, where a file's
// type decides.
bool platform_may_execute(const std::string& path);

// How platform_clone_file made its copy.
enum class CloneKind { reflink, kernel_copy, plain_copy };

// Copies the regular file `source` to the new file `target` (which must not
// exist yet, nor a link there), its permission bits kept: on Linux first as a
// reflink sharing the source's blocks (FICLONE, where the file system can),
// else through copy_file_range, else by reading and writing; on Windows with
// CopyFileW. Sets `kind` to the way that worked. False with a readable reason
// in `error`; a part-written target may then be left for the caller to remove.
bool platform_clone_file(const std::string& source, const std::string& target, CloneKind& kind,
                         std::string& error);

// Moves the entry at `path` (a file, a link, or a folder with all it holds)
// into the desktop's trash, where the user can restore it: the freedesktop
// trash through GLib on Linux, the recycle bin on Windows. Never asks, never
// shows a dialog. False with a readable reason in `error` when the trash
// refuses (no trash on that file system, say); the entry is then untouched or,
// on Windows, possibly already removed.
bool platform_move_to_trash(const std::string& path, std::string& error);

// What users call that place, for the lines that say where an entry went:
// "the trash" on Linux, "the Recycle Bin" on Windows.
extern const char* const platform_trash_name;

// What a folder's listing itself tells of an entry, before its state is read:
// a folder, a link (to be followed), something else (a file, a pipe...), or
// nothing (the file system does not say; the state must be read).
enum class ListedKind { folder, link, other, unknown };

// Why platform_read_folder stopped: the folder could not be opened, or
// reading its next entry failed.
enum class FolderReadStage { opening, reading };

// Reads the entries of `folder` (never "." or "..") in enumeration order,
// calling `visit` with each entry's name and what the listing says of it.
// Returns true when the whole folder was read; otherwise sets `error` and
// `stage` (entries already visited stay visited: callers collect locally).
// What `visit` raises ends the reading and passes on; on Windows so does the
// std::system_error of a name the narrow code page cannot hold.
bool platform_read_folder(const std::string& folder,
                          void (*visit)(void* context, const char* name, size_t length,
                                        ListedKind kind),
                          void* context, std::error_code& error, FolderReadStage& stage);

// The program's data directory, ending with a separator, created (with its
// parents) when missing: the very folder SDL_GetPrefPath("Quornhal",
// "tallowick") gives, without SDL, so that loader.exe needs no SDL. POSIX:
// $XDG_DATA_HOME/Quornhal/tallowick/ when the variable is set (even empty or
// relative, as SDL takes it), else $HOME/.local/share/Quornhal/tallowick/.
// Windows: the roaming application-data folder + \Quornhal\tallowick\, in
// UTF-8 as SDL gives it. Empty when there is no such folder or it cannot be
// made.
std::string platform_data_folder();

// An exclusive lock on a file, held by this process: a descriptor (POSIX) or
// a handle (Windows); -1 when none is held.
struct FileLock {
    std::intptr_t handle = -1;
};

// Empty when no part of `path` after `root` (a folder `path` begins with;
// the root itself may be a link, the user's choice) is a link or, before the
// last part, anything but a folder, each looked at from its folder without
// following a link (POSIX: openat with O_NOFOLLOW|O_DIRECTORY, part by part;
// Windows: a link is any reparse point). A missing part ends the walk: what
// is created there is reached through no link. Otherwise the first such part
// and why, ready for a line (the paths through path_for_line):
// "\"ROOT/overwrite/G\": it is a link to \"X\"".
std::string platform_link_on_the_way(const std::string& root, const std::string& path);

// The absolute path of the existing entry `path` with no "." or ".." left:
// POSIX: realpath, every link on its way resolved; Windows: the full path
// the system opens for the name (GetFullPathNameW, links not resolved, as
// the standard library's canonical does not resolve them there either), at
// any length, given back without the long-path prefix. Sets `folder` to
// whether it is a folder (a folder link counts as one). Empty, with the
// system's reason in `error`, when nothing is there or it cannot be read.
std::string platform_real_path(const std::string& path, bool& folder, std::string& error);

// Tries, without waiting, to take an exclusive lock on the file `path`
// (created when missing, never through a link): flock on POSIX, so it
// excludes the Linux loader's lock on the same file; LockFileEx on Windows.
// 1 when taken (held until platform_unlock_file or the process ends, never
// passed to the programs it starts), 0 when another process holds it, -1
// with a readable reason in `error`.
int platform_try_lock_file(const std::string& path, FileLock& lock, std::string& error);

// Releases and closes `lock` when it is held; leaves it empty.
void platform_unlock_file(FileLock& lock);

// The program's folder in the user's cache folder, ending with a separator:
// $XDG_CACHE_HOME/Quornhal/tallowick/ (~/.cache when unset or not absolute)
// on POSIX, %LOCALAPPDATA%\Quornhal\tallowick\ on Windows. Not created here.
// Empty when the system names no such folder.
std::string platform_cache_folder();

// Makes the text conversions of the C library on the calling thread treat
// narrow text as UTF-8 (archive readers convert names through them), and
// gives back what puts the previous state back through
// platform_restore_thread_text. Nothing on Windows, whose narrow text is
// UTF-8 through the program's manifest.
void* platform_utf8_text_on_this_thread();
void platform_restore_thread_text(void* previous);

// Command-line use of the windowed program: on Windows, where it has no
// console of its own, standard output and error go to the console of the
// process that started it, when there is one (otherwise they stay where
// they were, a redirection included). Nothing elsewhere.
void platform_use_parent_console();

// The user's home folder, without a separator at the end (but "/" for a home
// at the root): HOME, else the password database, on POSIX; USERPROFILE on
// Windows. Empty when nothing names it.
std::string platform_home_folder();

// The user's folder for downloads, without a separator at the end: the
// known folder FOLDERID_Downloads on Windows; elsewhere what `xdg-user-dir
// DOWNLOAD` prints (which is the home folder when the user's folders name
// none). Empty when neither tells, or xdg-user-dir is not installed.
std::string platform_downloads_folder();

// The folder programs are installed in (FOLDERID_ProgramFiles) on Windows,
// without a separator at the end; empty elsewhere, where games have no one
// such folder, and when Windows does not tell.
std::string platform_programs_folder();

// The folders Steam may be installed in, to be read in this order (some may
// not exist): on POSIX ~/.local/share/Steam, ~/.steam/steam (a link to the
// first on most systems) and the Flatpak's
// ~/.var/app/com.valvesoftware.Steam/.local/share/Steam, under $HOME (none
// without it); on Windows the folder the registry names (HKEY_CURRENT_USER
// Software\Valve\Steam, SteamPath), then Steam's default folder under
// "Program Files (x86)".
std::vector<std::string> platform_steam_folders();

// What platform_claim_instance found.
enum class InstanceClaim {
    first,        // this is the one program of its data directory now
    handed_over,  // another one runs and took the files: this start ends
    alone,        // no way to tell (see `reason`): this one runs on its own
};

// What a later start hands the program: the files it was opened with
// (absolute paths; none: it only asks the program to raise its window).
using HandedOverFiles = void (*)(const std::vector<std::string>& files);

// One program per data directory, `instance_id` (common/hand_over.h) naming
// it. When a program of that id runs, hands it `files` (absolute paths) and
// returns handed_over. Otherwise this process becomes that program and
// returns first: from then on every later start's files reach `received`,
// called on a thread of the platform's (never the caller's). On Linux
// through GLib's single-instance application support on the D-Bus session
// bus (G_APPLICATION_HANDLES_OPEN); on Windows through a named mutex and
// WM_COPYDATA to a hidden window of ours. alone, with a readable reason in
// `reason`, where neither works (no session bus; a running program that
// does not answer). Never waits for long (a few seconds at most, for a
// program that is starting or does not answer). Call once.
InstanceClaim platform_claim_instance(const std::string& instance_id, const std::vector<std::string>& files,
                                      HandedOverFiles received, std::string& reason);

// Stops taking later starts' files and frees the id (the program's end);
// `received` is not called after it returns. Nothing unless the claim was
// first.
void platform_release_instance();

// A watch over folders (platform_watch_folders), owned by its caller.
struct FolderWatch;

// Watches the entries directly in each of `folders` (at most 32; not what
// lies deeper) on a thread of its own: GIO's file monitors on Linux,
// ReadDirectoryChangesW on Windows. Changes come in bursts; each burst
// (ChangeBurst, common/change_bursts.h) ends in one call of `changed` on that
// thread, with bit i of its mask set when folders[i] changed. A folder that
// is missing is watched for (GLib's own way on Linux; on Windows it is
// opened after the next burst). Each folder may be renamed or removed
// meanwhile; on Windows a folder above one may not (the system refuses while
// a handle below is open): stop the watch before moving such a folder. The
// thread sleeps while nothing changes.
// Null with `error` set when nothing could be watched.
FolderWatch* platform_watch_folders(const std::vector<std::string>& folders, void (*changed)(uint32_t folders),
                                    std::string& error);

// Stops the watch and waits for its thread: `changed` is not called once
// this returns. Null is no watch.
void platform_stop_watching(FolderWatch* watch);
