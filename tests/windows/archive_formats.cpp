// Writes a small mod archive in each format mods come in and reads it back,
// all in memory, with the libarchive the Windows program links (static, on
// its own zlib, bzip2, liblzma and zstd): a format or compression library
// missing from that build fails here, not in a user's install. Prints each
// fault; exit status 0 when every round trip holds.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Format {
    const char* name;
    int (*set_format)(archive*);
    int (*add_filter)(archive*);
    const char* options;  // archive_write_set_options, or nullptr
    bool name_as_bytes;   // the name goes in as UTF-8 bytes, not UTF-16
    int format_family;    // what the reader must see: ARCHIVE_FORMAT_*
    int filter;           // and ARCHIVE_FILTER_*
};

const Format formats[] = {
    {"zip (deflate)", archive_write_set_format_zip, archive_write_add_filter_none,
     "zip:compression=deflate,zip:hdrcharset=UTF-8", false, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
    {"7z (LZMA2)", archive_write_set_format_7zip, archive_write_add_filter_none,
     "7zip:compression=lzma2", false, ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE},
    {"7z (LZMA)", archive_write_set_format_7zip, archive_write_add_filter_none,
     "7zip:compression=lzma1", false, ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE},
    {"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip, "hdrcharset=BINARY",
     true, ARCHIVE_FORMAT_TAR, ARCHIVE_FILTER_GZIP},
    {"tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2, "hdrcharset=BINARY",
     true, ARCHIVE_FORMAT_TAR, ARCHIVE_FILTER_BZIP2},
    {"tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz, "hdrcharset=BINARY",
     true, ARCHIVE_FORMAT_TAR, ARCHIVE_FILTER_XZ},
    {"tar.zst", archive_write_set_format_pax_restricted, archive_write_add_filter_zstd, "hdrcharset=BINARY",
     true, ARCHIVE_FORMAT_TAR, ARCHIVE_FILTER_ZSTD},
};

// One file in a folder, with a name that is not ASCII (mods have them) and
// contents that compress, so each compressor really runs. Like the program,
// this one never sets a locale, and in the "C" locale libarchive on Windows
// holds such a name only as UTF-16: archive_entry_pathname() and _utf8() give
// NULL for it, archive_entry_pathname_w() the name. So zip and 7z get it as
// UTF-16 (zip stores it as UTF-8); tar, whose writer wants bytes, gets UTF-8
// bytes stored as they are (as Linux tools write them), and the reader is
// told that names without a character set are UTF-8.
const wchar_t* const entry_name_w = L"Textures/Gr\u00FCne Wiese \u68EE.dds";
const char* const entry_name = "Textures/Gr\xC3\xBCne Wiese \xE6\xA3\xAE.dds";

std::string entry_contents()
{
    std::string text;
    for (int line = 0; line < 400; ++line)
        text += "line " + std::to_string(line) + " of a mod's file\n";
    return text;
}

// The archive's bytes, or an empty vector after printing why.
std::vector<unsigned char> write_archive(const Format& format, const std::string& contents)
{
    std::vector<unsigned char> buffer(1 << 20);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_entry* entry = archive_entry_new();
    if (format.name_as_bytes)
        archive_entry_set_pathname(entry, entry_name);
    else
        archive_entry_copy_pathname_w(entry, entry_name_w);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
    const char* step = "format";
    bool ok = format.set_format(writer) == ARCHIVE_OK;
    if (ok) { step = "filter"; ok = format.add_filter(writer) == ARCHIVE_OK; }
    if (ok && format.options) {
        step = "options";
        ok = archive_write_set_options(writer, format.options) == ARCHIVE_OK;
    }
    if (ok) {
        step = "open";
        ok = archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) == ARCHIVE_OK;
    }
    if (ok) { step = "header"; ok = archive_write_header(writer, entry) == ARCHIVE_OK; }
    if (ok) {
        step = "data";
        ok = archive_write_data(writer, contents.data(), contents.size()) ==
             static_cast<la_ssize_t>(contents.size());
    }
    if (ok) { step = "close"; ok = archive_write_close(writer) == ARCHIVE_OK; }
    if (!ok) {
        std::printf("%s: writing failed at %s: %s\n", format.name, step,
                    archive_error_string(writer) ? archive_error_string(writer) : "-");
        used = 0;
    }
    archive_entry_free(entry);
    archive_write_free(writer);
    buffer.resize(used);
    return buffer;
}

// Whether the bytes read back as FORMAT with the one entry; prints each fault.
bool read_archive(const Format& format, const std::vector<unsigned char>& bytes,
                  const std::string& contents)
{
    archive* reader = archive_read_new();
    archive_read_support_format_all(reader);
    archive_read_support_filter_all(reader);
    archive_read_set_options(reader, "hdrcharset=UTF-8");  // not every reader knows it
    bool ok = archive_read_open_memory(reader, bytes.data(), bytes.size()) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    ok = ok && archive_read_next_header(reader, &entry) == ARCHIVE_OK;
    if (!ok) {
        std::printf("%s: reading failed: %s\n", format.name,
                    archive_error_string(reader) ? archive_error_string(reader) : "-");
        archive_read_free(reader);
        return false;
    }
    if ((archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) != format.format_family ||
        archive_filter_code(reader, 0) != format.filter) {
        std::printf("%s: read back as %s with %s\n", format.name, archive_format_name(reader),
                    archive_filter_name(reader, 0));
        ok = false;
    }
    const wchar_t* name = archive_entry_pathname_w(entry);
    if (name == nullptr || std::wstring(name) != entry_name_w) {
        std::printf("%s: the entry's name came back as \"%ls\"\n", format.name, name ? name : L"(none)");
        ok = false;
    }
    std::string data(contents.size() + 1, '\0');
    la_ssize_t got = archive_read_data(reader, &data[0], data.size());
    if (got != static_cast<la_ssize_t>(contents.size()) || data.compare(0, contents.size(), contents) != 0) {
        std::printf("%s: the entry's contents differ (%lld bytes read)\n", format.name,
                    static_cast<long long>(got));
        ok = false;
    }
    if (archive_read_next_header(reader, &entry) != ARCHIVE_EOF) {
        std::printf("%s: more than one entry came back\n", format.name);
        ok = false;
    }
    archive_read_free(reader);
    return ok;
}

}  // namespace

int main()
{
    std::printf("%s\n", archive_version_details());
    const std::string contents = entry_contents();
    int failures = 0;
    for (const Format& format : formats) {
        std::vector<unsigned char> bytes = write_archive(format, contents);
        bool ok = !bytes.empty() && read_archive(format, bytes, contents);
        std::printf("%-14s %s (%zu bytes)\n", format.name, ok ? "ok" : "FAILED", bytes.size());
        failures += ok ? 0 : 1;
    }
    // RAR cannot be written; its readers are libarchive's own code, linked in
    // with the others.
    archive* reader = archive_read_new();
    if (archive_read_support_format_rar(reader) != ARCHIVE_OK ||
        archive_read_support_format_rar5(reader) != ARCHIVE_OK) {
        std::printf("RAR readers missing: %s\n", archive_error_string(reader));
        ++failures;
    }
    archive_read_free(reader);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
