#pragma once
// The font atlas as the bytes of its cache file: the built atlas (pixels,
// fonts, glyph tables, metrics, custom rectangles) under a key that names
// everything it was built from, and the bounded reader that turns such bytes
// back into a built atlas.
#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fonts/font_atlas.h"

// Everything the atlas built from `files` into `atlas` depends on, as text:
// each file's path, size, modification time and hash of its first and last
// blocks, its size in pixels, ranges, merge order and hinting flags, the
// atlas's flags and layout settings, the rasteriser's, ImGui's and the cache
// format's versions.
std::string font_atlas_key(const ImFontAtlas& atlas, const std::vector<FontFile>& files);

// The cache file's bytes for the built `atlas` under `key`, with `lines`
// (the log lines its build wrote, as "[ LEVEL ] message", said again when
// the cache is used). Empty when the atlas cannot be kept (not built, or
// pixels in colour).
std::string save_font_atlas(const ImFontAtlas& atlas, const std::string& key,
                            const std::vector<std::string>& lines);

// Reads a cache file's `size` bytes at `data` (allocated with IM_ALLOC) into
// `atlas`, which is cleared first. Every count, offset, index and coordinate
// is checked against the file's size and the atlas's dimensions, and the
// whole is check-summed. On success `atlas` is built, takes `data` (its
// pixels stay in that buffer), `lines` holds the build's log lines, and true
// is returned. False when the bytes are not a whole cache made under `key`:
// `atlas` is then empty and the caller still owns `data`.
bool load_font_atlas(void* data, size_t size, const std::string& key, ImFontAtlas& atlas,
                     std::vector<std::string>& lines);
