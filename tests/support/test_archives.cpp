#include "support/test_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

TestEntry file_entry(const std::string& path, const std::string& content, int mode)
{
    TestEntry entry;
    entry.path = path;
    entry.content = content;
    entry.mode = mode;
    return entry;
}

namespace {

// Sets the entry's name: `declared`, as UTF-8 text the writer stores in the
// format's Unicode form; otherwise as bytes stored as they are.
void set_entry_name(struct archive_entry* entry, const std::string& path, bool declared, bool tar)
{
#ifdef _WIN32
    // In the "C" locale libarchive on Windows takes narrow names as bytes;
    // given as wide text, they are converted to the format's own form. The
    // tar writer there wants a narrow name, which the "C" locale cannot make
    // of a wide one beyond Latin-1: its UTF-8 names go in as bytes.
    if (declared && !tar) {
        archive_entry_copy_pathname_w(entry, platform_widen(path).c_str());
        return;
    }
#else
    (void)declared;
    (void)tar;
#endif
    archive_entry_set_pathname(entry, path.c_str());
}

void write_archive(const std::string& path, const std::string& format, const std::vector<TestEntry>& entries,
                   const std::string& options, const std::string& passphrase, bool declared)
{
    // Declared names: the writer converts narrow text as UTF-8 (POSIX).
    void* text = declared || format == "7z" ? platform_utf8_text_on_this_thread() : nullptr;
    struct archive* writer = archive_write_new();
    const std::string base = format.substr(0, format.find('.'));
    const std::string filter = format.find('.') == std::string::npos ? "" : format.substr(format.find('.') + 1);
    int status = base == "zip"  ? archive_write_set_format_zip(writer)
                 : base == "7z" ? archive_write_set_format_7zip(writer)
                                : archive_write_set_format_pax_restricted(writer);
    if (filter == "gz")
        status |= archive_write_add_filter_gzip(writer);
    else if (filter == "bz2")
        status |= archive_write_add_filter_bzip2(writer);
    else if (filter == "xz")
        status |= archive_write_add_filter_xz(writer);
    else if (filter == "zst")
        status |= archive_write_add_filter_zstd(writer);
    // Zip's UTF-8 flag; pax's names in UTF-8 (on Windows the UTF-8 bytes
    // marked as bytes, which a reader takes as its own name encoding).
    // Names as bytes: pax marks them so, or the writer would convert them
    // (as Latin-1, in the "C" locale on Windows).
    if (declared && base == "zip")
        status |= archive_write_set_options(writer, "hdrcharset=UTF-8");
    if (base == "tar") {
#ifdef _WIN32
        status |= archive_write_set_options(writer, "hdrcharset=BINARY");
#else
        status |= archive_write_set_options(writer, declared ? "hdrcharset=UTF-8" : "hdrcharset=BINARY");
#endif
    }
    if (!options.empty())
        status |= archive_write_set_options(writer, options.c_str());
    if (!passphrase.empty())
        status |= archive_write_set_passphrase(writer, passphrase.c_str());
    if (status == ARCHIVE_OK)
        status = archive_write_open_filename(writer, path.c_str());
    if (status != ARCHIVE_OK) {
        ADD_FAILURE() << "cannot write " << format << " " << path << ": " << archive_error_string(writer);
        archive_write_free(writer);
        platform_restore_thread_text(text);
        return;
    }
    for (const TestEntry& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        set_entry_name(entry, item.path, declared, base == "tar");
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        switch (item.kind) {
        case TestEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case TestEntry::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case TestEntry::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.content.c_str());
            break;
        case TestEntry::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.content.c_str());
            break;
        case TestEntry::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        case TestEntry::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, 0x0103);
            break;
        }
        if (archive_write_header(writer, entry) < ARCHIVE_WARN)
            ADD_FAILURE() << "cannot write " << item.path << ": " << archive_error_string(writer);
        else if (item.kind == TestEntry::file && !item.content.empty())
            archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    if (archive_write_close(writer) != ARCHIVE_OK)
        ADD_FAILURE() << "cannot finish " << path << ": " << archive_error_string(writer);
    archive_write_free(writer);
    platform_restore_thread_text(text);
}

}  // namespace

void write_test_archive(const std::string& path, const std::string& format, const std::vector<TestEntry>& entries,
                        const std::string& options, const std::string& passphrase)
{
    write_archive(path, format, entries, options, passphrase, true);
}

void write_test_archive_with_byte_names(const std::string& path, const std::string& format,
                                        const std::vector<TestEntry>& entries)
{
    write_archive(path, format, entries, std::string(), std::string(), false);
}
