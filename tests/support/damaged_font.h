#pragma once
// Damaged copies of a real font, as a bad download or a disk error leaves
// them: the table directory intact, the contents of one table wrong.
#include <string>
#include <vector>

struct FontDamage {
    std::string name;      // e.g. "GlyfRandomSeed2", "LocaAll0xFF"
    std::string table;     // the table damaged: "cmap", "loca", ...
    unsigned seed;         // random bytes over the whole table from this seed; 0: a fixed change
};

// Every damage the tests apply: random bytes over each of cmap, loca, glyf,
// head, hhea, hmtx and maxp (three fixed seeds each); numGlyphs (maxp) and
// numberOfHMetrics (hhea) set to 0xFFFF; indexToLocFormat (head) set to 5;
// every byte of loca, or of glyf, set to 0xFF; every glyph (loca and glyf)
// 16 bytes of 0xFF, so that none loads; a cmap that maps no character; and a line one font unit high (hhea), which makes
// glyphs hundreds of times too big.
std::vector<FontDamage> font_damages();

// `font` (a TrueType or OpenType file's bytes) with `damage` applied. The
// same damage gives the same bytes on every run. Throws std::runtime_error
// when the font has no such table.
std::string damage_font(const std::string& font, const FontDamage& damage);
