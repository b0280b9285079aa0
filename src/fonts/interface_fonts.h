#pragma once
// The interface's fonts: which font files of the data directory make the
// atlas, at which sizes, merged in which order.

struct ImFontAtlas;
struct ImGuiIO;

// Builds (or reads from the cache) the atlas of the font files in the data
// directory's fonts folder: Noto Sans (its Latin, Greek and Cyrillic
// alphabets), with the emoji font and the Japanese font merged into it where
// present. Without Noto Sans the atlas stays
// empty and ImGui's built-in font is used. Call once, into the context's
// atlas or into one the context is then made with; it needs no ImGui
// context, so it may run on a thread of its own while nothing else touches
// the program's records (it logs).
void load_fonts(ImFontAtlas& atlas);
void load_fonts(ImGuiIO& io);

// Keeps a newly built atlas in the cache, then frees the font files' bytes
// and the atlas pixels (tens of megabytes with the Japanese font). Call once
// the renderer holds the atlas as a texture, that is after the first frame;
// nothing builds the atlas again afterwards.
void release_font_sources(ImGuiIO& io);
