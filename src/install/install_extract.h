#pragma once
// The extraction itself, for install.cpp: an archive's entries or a
// folder's files written below a staging folder, with the safety rules.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "install/install.h"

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
// run permissions. `label` names the archive in lines. Never raises.
ExtractReport extract_archive(const std::string& archive, const std::string& label, const std::string& destination,
                              const InstallLimits& limits, const InstallProgress& progress,
                              const std::atomic<bool>* cancelled);

// Copies the folder `source` below `destination` with the same rules:
// links and special files skipped, names Windows refuses refused, the whole
// size checked against the free space first.
ExtractReport copy_folder(const std::string& source, const std::string& label, const std::string& destination,
                          const InstallLimits& limits, const InstallProgress& progress,
                          const std::atomic<bool>* cancelled);
