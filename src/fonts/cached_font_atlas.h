#pragma once
// The font atlas kept in the user's cache folder between starts: written
// after the first frame of a start that built it, read back by later starts
// with the same fonts instead of building it.
#include <imgui.h>

#include <vector>

#include "fonts/font_atlas.h"

// build_font_atlas, through the cache: loads the cached atlas when its key
// matches `files` (saying again the lines its build logged; its pixels stay
// in the file's buffer), otherwise builds it, to be kept by keep_font_atlas. A missing, stale or damaged cache is
// rebuilt.
void build_font_atlas_cached(ImFontAtlas& atlas, std::vector<FontFile> files);

// Writes the atlas that build_font_atlas_cached built into `atlas` to the
// cache, atomically, once; call after the first frame is shown (the write
// stays out of the start's path) and before the pixels are freed. Nothing
// for a loaded atlas or another one; a cache that cannot be written is left
// as it was.
void keep_font_atlas(const ImFontAtlas& atlas);

// True while `atlas` is the newly built one keep_font_atlas will keep: its
// pixels are needed until then.
bool font_atlas_waits_to_be_kept(const ImFontAtlas& atlas);
