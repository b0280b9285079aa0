#pragma once
// The interface's fonts: which font files of the data directory make the
// atlas, at which sizes, merged in which order.

struct ImGuiIO;

// Builds (or reads from the cache) the atlas of the font files in the data
// directory's fonts folder: Noto Sans (its Latin, Greek and Cyrillic
// alphabets), with the emoji font and the Japanese font merged into it where
// present. Without Noto Sans the atlas stays
// empty and ImGui's built-in font is used. Call once, with the ImGui context.
void load_fonts(ImGuiIO& io);

// Keeps a newly built atlas in the cache, then frees the font files' bytes
// and the atlas pixels (tens of megabytes with the Japanese font). Call once
// the renderer holds the atlas as a texture, that is after the first frame;
// nothing builds the atlas again afterwards.
void release_font_sources(ImGuiIO& io);
