#pragma once
// Archives made at test time with libarchive's writer: never kept in the
// tree.
#include <string>
#include <vector>

struct TestEntry {
    enum Kind { file, folder, symlink, hardlink, fifo, device } kind = file;
    std::string path;     // as the archive names it
    std::string content;  // a file's bytes; a link's target
    int mode = 0644;
};

// A file entry.
TestEntry file_entry(const std::string& path, const std::string& content, int mode = 0644);

// The formats the tests write: "zip", "7z", "tar", "tar.gz", "tar.bz2",
// "tar.xz", "tar.zst".
// Writes `entries` into a new archive at `path` in `format`, their names
// (UTF-8) stored in the format's Unicode form: zip's UTF-8 flag, pax's UTF-8
// names, 7z's UTF-16. `options` are
// libarchive writer options ("zip:encryption=zipcrypt", ...), `passphrase`
// one to encrypt with. Fails the test (ADD_FAILURE) when the writer refuses.
void write_test_archive(const std::string& path, const std::string& format, const std::vector<TestEntry>& entries,
                        const std::string& options = std::string(), const std::string& passphrase = std::string());

// The same with each name's bytes stored as they are and no character set
// declared (a zip without the UTF-8 flag, as old tools write it).
void write_test_archive_with_byte_names(const std::string& path, const std::string& format,
                                        const std::vector<TestEntry>& entries);
