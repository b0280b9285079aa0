#pragma once
// The extraction itself, for install.cpp: an archive's entries or a
// folder's files written below a staging folder, with the safety rules.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "install/install.h"
#include "install/install_script_plan.h"

struct ExtractReport {
    InstallStatus status = InstallStatus::installed;
    std::vector<InstallLine> lines;  // skipped entries, and the reason of a failure
    size_t files = 0;
    uint64_t bytes = 0;
};

// Writes the entries of the archive `archive` below the existing empty
// folder `destination` (no separator at the end). Refuses (nothing kept:
// the caller removes `destination`) paths that would leave it, encrypted
// entries, names differing in case only (limits.fold_case), archives over
// the free space or the expansion limit: zip and 7z by their index before
// anything is written, the others as the bytes come. Skips links, hard
// links, devices and FIFOs. Files get at most the user's read, write and
// run permissions. `label` names the archive in lines. With `selected`
// (an installer script's choices), only the entries it names are written,
// each at its paths in the mod; the others are passed over. Never raises.
ExtractReport extract_archive(const std::string& archive, const std::string& label, const std::string& destination,
                              const InstallLimits& limits, const InstallProgress& progress,
                              const std::atomic<bool>* cancelled, const SelectedFiles* selected = nullptr);

// Which listed files' bytes a listing keeps (by entry path).
using ArchiveWanted = std::function<bool(const std::string& path)>;

// An archive's file entries, as extract_archive would name them, and the
// bytes of the wanted ones (up to `most` bytes each: larger ones are named
// in `too_large` instead).
struct ArchiveListing {
    ExtractReport report;
    std::vector<std::string> files;
    std::map<std::string, std::string> contents;
    std::vector<std::string> too_large;
    size_t most = 0;
    // Set by the caller: stop before the file whose path this accepts, and
    // stop at once in an archive that is no zip (`not_zip` then set): only a
    // zip's entries are passed over without reading them.
    std::function<bool(const std::string& path)> enough;
    bool zip_only = false;
    bool not_zip = false;
};

// Reads the entries of `archive` with extract_archive's checks, writing
// nothing. Never raises.
ArchiveListing list_archive(const std::string& archive, const std::string& label, const ArchiveWanted& wanted,
                            size_t most, const std::atomic<bool>* cancelled,
                            const std::function<bool(const std::string&)>& enough = nullptr, bool zip_only = false);

// The same for the folder `source`: its files (links and special files
// left out), paths relative to it.
ArchiveListing list_folder_files(const std::string& source, const std::string& label, const ArchiveWanted& wanted,
                                 size_t most);

// Copies the folder `source` below `destination` with the same rules:
// links and special files skipped, names Windows refuses refused, the whole
// size checked against the free space first; with `selected`, only the
// files it names, each at its paths in the mod.
ExtractReport copy_folder(const std::string& source, const std::string& label, const std::string& destination,
                          const InstallLimits& limits, const InstallProgress& progress,
                          const std::atomic<bool>* cancelled, const SelectedFiles* selected = nullptr);
