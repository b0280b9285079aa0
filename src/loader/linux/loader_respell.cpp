/*
 * Lays every mod entry whose names differ from the decided spellings as a respelled tree under the
 * staging folder, and puts that tree in the entry's place among the overlay layers.
 * lay_entry_trees builds the play tree over the non-overwrite entries. For each folder entry that
 * was respelled, or that holds a left-out top-level name, it calls make_respelled_tree and
 * rewrites the matching layers; file entries only have their staged destination renamed or
 * dropped. make_respelled_tree reuses a tree whose .list file equals the text list_text builds
 * from the layout, and writes that list only after the tree is complete. Last, trees under global
 * and pack that no layer uses any more are removed.
 */
#include "loader/linux/loader_respell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "modset/path_key.h"
#include "modset/play_tree.h"

namespace fs = std::filesystem;

// stage_file_entries in loader_run.cpp skips this name when it empties the staging folder, so
// trees survive between Plays.
const char* const respelled_folder_name = "respelled";

namespace {

// A list that is missing or cannot be opened reads as empty text.
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the tree is made from, one line per folder and file: a source that
// changed (a new file, a new size or time) makes a new list.
std::string list_text(const EntryLayout& layout)
{
    std::string text;
    // About 96 bytes per file line is only a reservation guess; lines may be longer.
    text.reserve(layout.files.size() * 96);
    for (const std::string& folder : layout.folders)
        text += "D\t" + folder + "\n";
    for (const auto& [source, path] : layout.files) {
        struct stat state {};
        // A source lstat cannot read is recorded with zero size, time and identity. Once it
        // becomes readable, its line changes and the tree is made again.
        if (::lstat(source.c_str(), &state) != 0)
            state = {};
        // Device and inode name the file itself, so a source replaced by another file of the same
        // size and time still changes the list and forces a rebuild.
        text += "F\t" + path + "\t" + source + "\t" + std::to_string(state.st_size) + "\t" +
                std::to_string(state.st_mtim.tv_sec) + "." + std::to_string(state.st_mtim.tv_nsec) + "\t" +
                std::to_string(state.st_dev) + ":" + std::to_string(state.st_ino) + "\n";
    }
    return text;
}

}  // namespace

bool make_respelled_tree(const EntryLayout& layout, const std::string& tree, const LoaderSay& say)
{
    // The list sits beside the tree rather than inside it, so it never shows up as a file of the
    // layer.
    const std::string list = tree + ".list";
    const std::string text = list_text(layout);
    std::error_code code;
    // symlink_status keeps a link named like the tree from passing as the folder. A tree is reused
    // only when it is a real directory and the stored list matches byte for byte.
    if (fs::is_directory(fs::symlink_status(tree, code)) && read_text(list) == text)
        return true;
    // The list is removed first, so no list is left to vouch for a half-emptied tree. The error
    // code is overwritten by remove_all, so only a failure to empty the tree stops the build.
    fs::remove(list, code);
    fs::remove_all(tree, code);
    if (code) {
        say("cannot empty the respelled tree \"" + tree + "\": " + code.message());
        return false;
    }
    fs::create_directories(tree, code);
    if (code) {
        say("cannot create the folder \"" + tree + "\": " + code.message());
        return false;
    }
    // Parents come before what they hold.
    for (const std::string& folder : layout.folders) {
        // A folder that already exists is accepted; any other mkdir failure aborts the build.
        if (::mkdir((tree + "/" + folder).c_str(), 0755) != 0 && errno != EEXIST) {
            say("cannot create the folder \"" + tree + "/" + folder + "\": " + std::strerror(errno));
            return false;
        }
    }
    for (const auto& [source, path] : layout.files) {
        const std::string destination = tree + "/" + path;
        // A hard link needs the source and the tree on one filesystem. If the link fails, for
        // example across filesystems, a copy is tried.
        if (::link(source.c_str(), destination.c_str()) == 0)
            continue;
        // errno is saved before fs::copy, which may change it.
        const int link_error = errno;
        std::error_code copy_code;
        // copy_symlinks copies a source link as a link rather than the file it points to.
        // overwrite_existing replaces anything already at the destination.
        fs::copy(source, destination, fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
                 copy_code);
        // A file that is neither linked nor copied is skipped with a line; the tree is still
        // finished and counted a success.
        if (copy_code)
            say("skipping \"" + source + "\": it can be neither linked (" + std::strerror(link_error) +
                ") nor copied (" + copy_code.message() + ")");
        else
            say("copied \"" + source + "\" into the respelled tree: it cannot be linked (" +
                std::strerror(link_error) + ")");
    }
    // Last: a tree cut short has no list and is made again.
    {
        // The list is written to a .tmp file and then renamed, so it appears either whole or not
        // at all.
        std::ofstream out(list + ".tmp", std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            say("cannot write \"" + list + ".tmp\"; the respelled tree is made again next time");
            // The tree itself is usable; only its reuse at the next Play is lost.
            return true;
        }
    }
    // If the rename fails, no list exists, so the tree is rebuilt next time; the result is true
    // either way.
    fs::rename(list + ".tmp", list, code);
    return true;
}

namespace {

// Whether the folder entry at `path` has a top-level name among `names`
// (letter case aside).
bool has_top_name(const std::string& path, const std::vector<std::string>& names)
{
    // A folder that cannot be read counts as holding none of the names.
    std::error_code code;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
        for (const std::string& name : names)
            if (fold_letter_case(it->path().filename().string()) == fold_letter_case(name))
                return true;
    return false;
}

}  // namespace

bool respell_layers(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                    const std::string& stage_root, LayerPlan& layers, const LoaderSay& say)
{
    // The set is local to this call; only its size is reported.
    std::set<std::string> respelled;
    // Case folding is on and no top-level names are left out: the single-folder game.
    if (!lay_entry_trees(plan, game_folder, stage_root, true, {}, layers, respelled, say))
        return false;
    say(respelled_line(respelled.size()));
    return true;
}

std::string respelled_line(size_t mods)
{
    return "letter case is ignored in paths: " + std::to_string(mods) + " mod(s) laid respelled, as the "
           "game folder spells its names (else as the lowest mod does)";
}

bool lay_entry_trees(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                     const std::string& stage_root, bool fold_case,
                     const std::vector<std::string>& left_out_at_top, LayerPlan& layers,
                     std::set<std::string>& respelled_mods, const LoaderSay& say)
{
    PlayTreeOptions options;
    options.fold_case = fold_case;
    options.full = true;
    options.game_folder = game_folder;
    options.left_out_at_top = left_out_at_top;
    // The overwrite folder is the overlay's upper folder, no layer to respell.
    std::vector<PlanEntry> entries;
    entries.reserve(plan.size());
    for (const PlanEntry& entry : plan)
        if (!entry.overwrite)
            entries.push_back(entry);
    // tree.entries is indexed like `entries`, which is why overwrite entries are dropped first.
    // The loop below reads both lists at the same index i.
    const PlayTree tree = build_play_tree(entries, options);
    for (const std::string& problem : tree.index.problems)
        say(problem);
    const std::string root = stage_root + "/" + respelled_folder_name;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PlanEntry& entry = entries[i];
        const EntryLayout& layout = tree.entries[i];
        // Only folder entries are checked for left-out names, and the folder is read only when
        // some names were given.
        const bool left_out = !left_out_at_top.empty() && entry.kind == SetEntryKind::folder &&
                              has_top_name(entry.path, left_out_at_top);
        if (!layout.respelled && !left_out)
            continue;
        if (entry.kind == SetEntryKind::file) {
            // A file entry's staged link takes its decided name; one hidden by
            // a higher entry of another spelling is not staged.
            for (auto it = layers.staged_files.begin(); it != layers.staged_files.end();) {
                if (it->source != entry.path) {
                    ++it;
                } else if (layout.files.empty()) {
                    it = layers.staged_files.erase(it);
                } else {
                    // The destination keeps its parent folder, and the decided path of the entry's
                    // first file is appended to it.
                    it->destination = fs::path(it->destination).parent_path().string() + "/" +
                                      layout.files.front().second;
                    ++it;
                }
            }
            continue;
        }
        // An entry laid over an extra folder is the mod's "@NAME" folder, of
        // which one mod may have two spellings: one tree each.
        const std::string part = fs::path(entry.path).filename().string();
        // For example, a pack entry named NAME whose folder is ".../@Extra" goes to
        // ROOT/pack/NAME/@Extra, and one whose folder is itself named NAME goes to ROOT/pack/NAME.
        const std::string folder = root + "/" + (entry.global ? "global" : "pack") + "/" + entry.name +
                                   (part != entry.name ? "/" + part : std::string());
        if (!make_respelled_tree(layout, folder, say))
            return false;
        // Layers are matched by exact string, so only layers spelled exactly as the entry's path
        // are swapped.
        for (std::string& layer : layers.layers)
            if (layer == entry.path)
                layer = folder;
        // A tree made only to leave out top-level names is not counted as respelled.
        if (layout.respelled)
            respelled_mods.insert((entry.global ? "global/" : "pack/") + entry.name);
    }
    // Trees of entries that no longer need one go.
    for (const char* set : {"global", "pack"}) {
        std::error_code code;
        for (fs::directory_iterator it(root + "/" + set, code), end; !code && it != end; it.increment(code)) {
            const std::string path = it->path().string();
            // A NAME.list file is judged by its tree NAME, so a list and its tree are kept or
            // removed together.
            const std::string base = path.size() > 5 && path.compare(path.size() - 5, 5, ".list") == 0
                                         ? path.substr(0, path.size() - 5)
                                         : path;
            bool used = false;
            for (const std::string& layer : layers.layers)
                used = used || layer == base || layer.rfind(base + "/", 0) == 0;
            if (!used) {
                std::error_code ignored;
                // A failed removal is ignored; the next Play tries again.
                fs::remove_all(path, ignored);
            }
        }
    }
    return true;
}
