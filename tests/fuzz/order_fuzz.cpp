// Fuzzes the order file's reader with arbitrary file bytes. On every input,
// besides the sanitizers' own checks:
// - every line read names a writable entry, once, and is off the disk;
// - the written form of the lines reads back as the same lines, without a
//   problem, and writes the same text;
// - merged with entries on disk taken from the input, every entry on disk
//   appears exactly once, present and of its own kind, and every line read
//   keeps its place before them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "modset/mod_set.h"
#include "fuzz_check.h"

namespace {

bool same_lines(const std::vector<SetEntry>& a, const std::vector<SetEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].enabled != b[i].enabled)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const std::vector<SetEntry> lines = parse_order_text(text, problems);

    std::set<std::string> names;
    for (const SetEntry& line : lines) {
        FUZZ_CHECK(order_name_is_writable(line.name));
        FUZZ_CHECK(!line.present);
        FUZZ_CHECK(names.insert(line.name).second);
    }

    const std::string written = order_text(lines);
    std::vector<std::string> again_problems;
    const std::vector<SetEntry> again = parse_order_text(written, again_problems);
    FUZZ_CHECK(again_problems.empty());
    FUZZ_CHECK(same_lines(lines, again));
    FUZZ_CHECK(order_text(again) == written);

    // Entries on disk: the input's bytes cut at every '|', every other one a
    // folder, duplicates dropped (a folder holds a name once).
    std::vector<SetEntry> on_disk;
    std::set<std::string> disk_names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(start, end - start);
        if (!name.empty() && disk_names.insert(name).second)
            on_disk.push_back({name, on_disk.size() % 2 == 0 ? SetEntryKind::folder : SetEntryKind::file, false,
                               true});
        start = end + 1;
    }
    const std::vector<SetEntry> merged = merge_order(lines, on_disk);
    size_t present = 0;
    for (const SetEntry& entry : merged) {
        if (!entry.present)
            continue;
        ++present;
        FUZZ_CHECK(disk_names.count(entry.name) == 1);
        for (const SetEntry& disk : on_disk)
            if (disk.name == entry.name)
                FUZZ_CHECK(disk.kind == entry.kind);
    }
    FUZZ_CHECK(present == on_disk.size());
    if (!lines.empty()) {
        FUZZ_CHECK(merged.size() == lines.size() + on_disk.size() -
                                        static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                                          [&](const SetEntry& line) {
                                                                              return disk_names.count(line.name) == 1;
                                                                          })));
        for (size_t i = 0; i < lines.size(); ++i)
            FUZZ_CHECK(merged[i].name == lines[i].name && merged[i].enabled == lines[i].enabled);
    }
    return 0;
}
