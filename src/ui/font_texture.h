#pragma once
// The font atlas's texture on SDL's renderer, made by the program rather
// than by ImGui's SDL_Renderer back end, which first converts the whole
// atlas to colour (four bytes a texel) and holds that beside the texture
// until the first frame is drawn: the start's peak memory.
struct ImFontAtlas;
struct SDL_Renderer;
struct SDL_Texture;

// Makes the texture of `atlas` (built now when it is not, as the back end
// would) from its one-byte coverage pixels: every texel white with the
// coverage as its alpha, blended, exactly the texture the back end makes,
// written in place a band of rows at a time. Sets it as the atlas's texture. So that
// no two of the big parts are held beside the texture while it is filled,
// each font's index tables (a megabyte with the emoji) are dropped first and
// made again last, and unless `keep_pixels` (a newly built atlas that waits
// to be kept in the cache) the pixels are freed before that. Null when the
// atlas has no coverage pixels (its glyphs are in colour, or only its colour
// pixels are left) or the renderer refuses the texture: the back end then
// makes its own at its first frame, so the caller runs the back end's
// NewFrame only while this returned null.
SDL_Texture* create_font_texture(SDL_Renderer* renderer, ImFontAtlas& atlas, bool keep_pixels);

// Destroys a texture create_font_texture made (null: nothing) and clears
// the atlas's texture. Call before the ImGui context and the renderer go.
void destroy_font_texture(SDL_Texture* texture, ImFontAtlas& atlas);
