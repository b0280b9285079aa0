/*
 * Builds the damaged fonts the tests use: a fixed list of named damages, and a function that
 * copies a font's bytes and changes them inside one table. find_table walks the font's table
 * directory to locate the named table. Each damage then either overwrites the whole table with
 * seeded random bytes or writes fixed big-endian values at offsets inside it; EveryGlyphBroken
 * also rewrites glyf. The table directory and the file's length are kept. Reads and writes check
 * bounds and throw std::runtime_error on a font or table that is too short.
 */
#include "support/damaged_font.h"

#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

// Reads `count` bytes as a big-endian number: bytes 0x01 0x02 with count 2 give 0x0102, which is
// 258.
uint32_t read_big_endian(const std::string& bytes, size_t at, int count)
{
    if (at + static_cast<size_t>(count) > bytes.size())
        throw std::runtime_error("font too short");
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

void write_big_endian_16(std::string& bytes, size_t at, uint16_t value)
{
    if (at + 2 > bytes.size())
        throw std::runtime_error("table too short");
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// The table's offset and length in bytes, counted from the start of the file, as the table record
// gives them.
struct TableRange {
    size_t offset;
    size_t length;
};

// The table `tag` of the font in `font` (a single font, not a collection).
TableRange find_table(const std::string& font, const std::string& tag)
{
    // The table count sits at byte 4. Records start at byte 12 and are 16 bytes each: tag,
    // checksum, offset and length. The record for i = 2 is at byte 44, with its offset at byte 52
    // and its length at byte 56.
    const uint32_t tables = read_big_endian(font, 4, 2);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * static_cast<size_t>(i);
        if (font.compare(record, 4, tag) == 0) {
            const TableRange range{read_big_endian(font, record + 8, 4), read_big_endian(font, record + 12, 4)};
            // A record that points past the end throws here, so later writes never run outside the
            // string.
            if (range.offset + range.length > font.size())
                throw std::runtime_error("table " + tag + " outside the font");
            return range;
        }
    }
    throw std::runtime_error("no table " + tag);
}

}  // namespace

std::vector<FontDamage> font_damages()
{
    std::vector<FontDamage> damages;
    for (const char* table : {"cmap", "loca", "glyf", "head", "hhea", "hmtx", "maxp"}) {
        std::string name = table;
        // Capitalising the first letter turns "cmap" into "CmapRandomSeed1". Seven tables with
        // three seeds each give 21 random damages; with the eight fixed ones below, the list has
        // 29.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        for (unsigned seed : {1u, 2u, 3u})
            damages.push_back({name + "RandomSeed" + std::to_string(seed), table, seed});
    }
    // Fixed damages carry seed 0, which makes damage_font pick the change by name.
    damages.push_back({"MaxpNumGlyphs0xFFFF", "maxp", 0});
    damages.push_back({"HheaNumberOfHMetrics0xFFFF", "hhea", 0});
    damages.push_back({"HeadIndexToLocFormat5", "head", 0});
    damages.push_back({"HheaLineHeightOneUnit", "hhea", 0});
    damages.push_back({"LocaAll0xFF", "loca", 0});
    damages.push_back({"GlyfAll0xFF", "glyf", 0});
    damages.push_back({"EveryGlyphBroken", "loca", 0});
    damages.push_back({"CmapMapsNothing", "cmap", 0});
    return damages;
}

std::string damage_font(const std::string& font, const FontDamage& damage)
{
    std::string result = font;
    const TableRange table = find_table(result, damage.table);
    // Every byte of the table is replaced by the low byte of the generator's next output, so the
    // same seed always gives the same bytes.
    if (damage.seed != 0) {
        // mt19937's output is the same everywhere for a seed.
        std::mt19937 random(damage.seed);
        for (size_t i = 0; i < table.length; ++i)
            result[table.offset + i] = static_cast<char>(random() & 0xFF);
    } else if (damage.name == "MaxpNumGlyphs0xFFFF") {
        // The field offsets inside the tables are: maxp numGlyphs at byte 4, hhea numberOfHMetrics
        // at byte 34, and head indexToLocFormat at byte 50.
        write_big_endian_16(result, table.offset + 4, 0xFFFF);
    } else if (damage.name == "HheaNumberOfHMetrics0xFFFF") {
        write_big_endian_16(result, table.offset + 34, 0xFFFF);
    } else if (damage.name == "HeadIndexToLocFormat5") {
        write_big_endian_16(result, table.offset + 50, 5);
    } else if (damage.name == "HheaLineHeightOneUnit") {
        // An ascender of 1 and a descender of 0 make a line one font unit high.
        write_big_endian_16(result, table.offset + 4, 1);  // ascender
        write_big_endian_16(result, table.offset + 6, 0);  // descender
    } else if (damage.name == "CmapMapsNothing") {
        // One Unicode subtable (format 4) whose only segment is the closing
        // 0xFFFF one: a font without a single character.
        const uint16_t cmap[] = {0, 1, 3, 1, 0, 12,                  // header, one encoding record
                                 4, 24, 0, 2, 2, 0, 0,               // format 4, one segment
                                 0xFFFF, 0, 0xFFFF, 1, 0};           // end, pad, start, delta, range offset
        // The 18 values take 36 bytes. Value i goes to byte 2*i of the table, so the table must
        // hold at least 36 bytes.
        if (table.length < sizeof cmap)
            throw std::runtime_error("cmap too short");
        for (size_t i = 0; i < sizeof cmap / sizeof cmap[0]; ++i)
            write_big_endian_16(result, table.offset + 2 * i, cmap[i]);
    } else if (damage.name == "EveryGlyphBroken") {
        // Every glyph 16 bytes of 0xFF (a composite of nonsense), so that
        // none loads, not even the empty ones.
        const TableRange head = find_table(result, "head");
        const TableRange maxp = find_table(result, "maxp");
        // A nonzero indexToLocFormat means four-byte loca entries; zero means two-byte entries
        // that store half the offset.
        const bool long_offsets = read_big_endian(result, head.offset + 50, 2) != 0;
        const size_t glyphs = read_big_endian(result, maxp.offset + 4, 2);
        const TableRange glyf = find_table(result, "glyf");
        // glyf needs 16 bytes per glyph, and loca needs glyphs+1 entries. For example, 100 glyphs
        // in the short format need at least 1600 bytes of glyf and 202 bytes of loca.
        if (glyf.length < 16 * glyphs || table.length < (glyphs + 1) * (long_offsets ? 4 : 2))
            throw std::runtime_error("font too small for EveryGlyphBroken");
        result.replace(glyf.offset, glyf.length, glyf.length, '\xFF');
        // The loop is inclusive, so it also writes the closing entry. Entry i is 16*i, making
        // glyph i span 16 bytes of 0xFF. The short format stores 8*i; the long format writes the
        // high half, then the low half.
        for (size_t i = 0; i <= glyphs; ++i) {
            const uint32_t offset = static_cast<uint32_t>(16 * i);
            if (long_offsets) {
                write_big_endian_16(result, table.offset + 4 * i, static_cast<uint16_t>(offset >> 16));
                write_big_endian_16(result, table.offset + 4 * i + 2, static_cast<uint16_t>(offset & 0xFFFF));
            } else {
                write_big_endian_16(result, table.offset + 2 * i, static_cast<uint16_t>(offset / 2));
            }
        }
    } else if (damage.name == "GlyfAll0xFF") {
        // This is the same change as LocaAll0xFF; only damage.table, and so the table filled,
        // differs.
        result.replace(table.offset, table.length, table.length, '\xFF');
    } else if (damage.name == "LocaAll0xFF") {
        result.replace(table.offset, table.length, table.length, '\xFF');
    } else {
        // Any seed-0 damage with an unrecognised name ends here.
        throw std::runtime_error("unknown damage " + damage.name);
    }
    return result;
}
