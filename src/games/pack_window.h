#pragma once
// Duplicate Pack and Rename Pack: the window that asks for the new name and
// the two actions. Both act on every place that carries the pack's name
// (pack_places in storage/paths.h), and a failure leaves every place as it
// was, with one line saying what failed.
#include <string>

#include "common/shell_values.h"

enum class PackWindowKind { duplicate, rename };

// Whether the window is shown, what it does, the game and pack it was opened
// for (the chosen ones then) and its name field. Reset with the other records.
struct PackWindow {
    bool open = false;
    PackWindowKind kind = PackWindowKind::duplicate;
    std::string game;
    std::string pack;
    char name[32] = {};
};

extern PackWindow pack_window;
extern const WindowSize pack_window_size;  // 400 x 150

// "Duplicate Pack..." / "Rename Pack...": shows the window for the chosen pack,
// its field holding "PACK copy" (a free name: "PACK copy 2" and on where
// taken) or the pack's own name. Nothing without a game and a pack.
void open_pack_window(PackWindowKind kind);

// "Close##pack_name": hides the window and empties its field.
void close_pack_window();

// "Finish##pack_name": duplicate_pack or rename_pack with the typed name; the
// window closes when it worked and stays open with the name otherwise.
bool finish_pack_window();

// Copies the pack `pack` of `game` to the new pack `name`: the pack folder
// (files as reflinks where the file system can, else copies), its order
// file, installer choices and overwrite folder, where each exists. The name
// follows New Pack's rules (pack_name_acceptable) and must be free ("Pack
// \"%s\" alrady exists! ..." with the folder's full path). Everything is
// copied under hidden temporary names first, then renamed into place; on any
// failure the copies are removed and the original is untouched. On success
// the copy is added to selection.packs, chosen and recorded as the game's
// current pack (as New Pack chooses and records the pack it makes; nothing
// else changes the record), the mod windows close, and one line says how
// many files share the original's blocks. Never raises.
bool duplicate_pack(const std::string& game, const std::string& pack, const std::string& name);

// Renames the pack `pack` of `game` to `name`: every place of pack_places
// that exists is renamed, and the records that name the pack follow
// (rename_pack_records). The same rules for the name as duplicate_pack. When
// a rename fails midway, what was moved is moved back and the line says so
// (or names what could not be put back). On success selection.packs and,
// where it was this pack, the chosen pack take the new name, and the mod
// windows close (their rows hold the old paths). Never raises.
bool rename_pack(const std::string& game, const std::string& pack, const std::string& name);

// The records that hold a pack's name in their contents (rather than in a
// path), brought along by Rename Pack after its folders moved: the game's
// recorded current pack (modset/current_pack.h) becomes `to` when it is
// `from`; any other record, or one that cannot be read, stays as it is.
// False with the reason in `error` when one could not be; Rename Pack then
// moves the folders back.
bool rename_pack_records(const std::string& game, const std::string& from, const std::string& to,
                         std::string& error);
