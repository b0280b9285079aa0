#include "install/install_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <tuple>

#include "common/format_text.h"
#include "install/install_names.h"
#include "install/install_zip_index.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t chunk_size = 1 << 16;
constexpr size_t skipping_block_size = 10240;

bool is_cancelled(const std::atomic<bool>* cancelled)
{
    return cancelled != nullptr && cancelled->load();
}

// What the file system says is free at `destination` (UINT64_MAX: unknown).
uint64_t free_bytes(const std::string& destination, const InstallLimits& limits)
{
    if (limits.free_space >= 0)
        return static_cast<uint64_t>(limits.free_space);
    std::error_code code;
    const fs::space_info space = fs::space(native_path(destination), code);
    return code ? UINT64_MAX : space.available;
}

// What the free space allows to be written, the margin kept.
uint64_t writable_bytes(uint64_t available, const InstallLimits& limits)
{
    if (available == UINT64_MAX)
        return UINT64_MAX;  // unknown: the writes themselves will say
    if (available <= limits.space_margin)
        return 0;
    // The mod plus 5 % of it must fit in what is left after the margin.
    return (available - limits.space_margin) / 105 * 100;
}

// Why a mod of `needed` bytes (`at_least`: so far, more to come) does not
// fit `available` free bytes: both sizes and what is kept free.
std::string space_refusal(uint64_t needed, bool at_least, uint64_t available, const InstallLimits& limits)
{
    return format_text("it would not fit the free space: it needs %s%s, and of the %s free %s may be used "
                       "(%s and 5 %% of the mod stay free)",
                       at_least ? "more than " : "", size_text(needed).c_str(), size_text(available).c_str(),
                       size_text(writable_bytes(available, limits)).c_str(),
                       size_text(limits.space_margin).c_str());
}

// ": REASON" for the error the last failed write left in errno, or nothing.
std::string write_reason(int error)
{
    return error == 0 ? std::string() : ": " + std::generic_category().message(error);
}

bool looks_like_bomb(uint64_t out_bytes, uint64_t archive_bytes, const InstallLimits& limits)
{
    return out_bytes > limits.bomb_floor && out_bytes / (archive_bytes == 0 ? 1 : archive_bytes) > limits.bomb_ratio;
}

// The user's read and write permission, and run where any run bit was set;
// never setuid or setgid. Where the system keeps no such bits, nothing.
void restrict_permissions(const std::string& path, bool runnable)
{
    fs::perms perms = fs::perms::owner_read | fs::perms::owner_write;
    if (runnable)
        perms |= fs::perms::owner_exec;
    std::error_code code;
    fs::permissions(native_path(path), perms, fs::perm_options::replace, code);
}

void restrict_folder_permissions(const std::string& path)
{
    std::error_code code;
    fs::permissions(native_path(path), fs::perms::owner_all, fs::perm_options::replace, code);
}

struct ArchiveCloser {
    void operator()(struct archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<struct archive, ArchiveCloser>;

// Puts the thread's text conversions back when the extraction ends.
class Utf8Text {
public:
    Utf8Text() : previous_(platform_utf8_text_on_this_thread()) {}
    ~Utf8Text() { platform_restore_thread_text(previous_); }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

private:
    void* previous_;
};

// A reader of `archive` with every format and filter. With `declared_utf8`,
// on Windows, names that declare no character set are taken as UTF-8: in
// the C library's "C" locale libarchive there gives a name as wide text only
// when it knows its character set, and as narrow text only within Latin-1.
// Elsewhere such names stay bytes.
ArchiveReader open_reader(const std::string& archive, bool declared_utf8, std::string& error,
                          size_t block_size = chunk_size)
{
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        error = "out of memory";
        return reader;
    }
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
#ifdef _WIN32
    // Only the formats that take the option (zip, tar, RAR...) answer it.
    if (declared_utf8)
        archive_read_set_options(reader.get(), "hdrcharset=UTF-8");
#else
    (void)declared_utf8;
#endif
    int opened = ARCHIVE_FATAL;
    try {
#ifdef _WIN32
        opened = archive_read_open_filename_w(reader.get(), native_path(archive).c_str(), block_size);
#else
        opened = archive_read_open_filename(reader.get(), native_path(archive).c_str(), block_size);
#endif
    } catch (const std::exception& failure) {
        error = failure.what();
        return ArchiveReader();
    }
    if (opened != ARCHIVE_OK) {
        const char* reason = archive_error_string(reader.get());
        error = reason != nullptr ? reason : "it cannot be opened";
        return ArchiveReader();
    }
    return reader;
}

std::string reader_error(struct archive* reader)
{
    const char* reason = archive_error_string(reader);
    return reason != nullptr ? reason : "unknown error";
}

// One entry as the checks see it.
struct EntryCheck {
    enum Kind { file, folder, skipped, refused } kind = refused;
    std::string path;    // UTF-8, '/' between parts, accepted parts only
    std::string reason;  // why skipped or refused
    bool runnable = false;
};

// `read_name`: the entry's name in UTF-8, null when it cannot be read.
EntryCheck check_entry(struct archive_entry* entry, const std::string* read_name)
{
    EntryCheck check;
    if (read_name == nullptr) {
        check.reason = "an entry's name cannot be read";
        return check;
    }
    const std::string& name = *read_name;
    const std::string problem = entry_path_problem(name.data(), name.size());
    if (!problem.empty()) {
        check.reason = format_text("entry \"%s\": %s", name.c_str(), problem.c_str());
        return check;
    }
    std::string joined;
    for (const std::string& part : entry_path_parts(name))
        joined += (joined.empty() ? "" : "/") + part;
    check.path = joined;
    if (archive_entry_is_encrypted(entry)) {
        check.reason = format_text("entry \"%s\" is encrypted", name.c_str());
        return check;
    }
    const char* kind = nullptr;
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_hardlink_w(entry) != nullptr) {
        kind = "a hard link";
    } else {
        switch (archive_entry_filetype(entry)) {
        case AE_IFREG: check.kind = EntryCheck::file; break;
        case AE_IFDIR: check.kind = EntryCheck::folder; break;
        case AE_IFLNK: kind = "a symbolic link"; break;
        case AE_IFIFO: kind = "a FIFO"; break;
        case AE_IFCHR:
        case AE_IFBLK: kind = "a device file"; break;
        default: kind = "a special file"; break;
        }
    }
    if (kind != nullptr) {
        check.kind = EntryCheck::skipped;
        check.reason = format_text("Skipped \"%s\": it is %s.", joined.c_str(), kind);
    }
    check.runnable = (archive_entry_perm(entry) & 0111) != 0;
    return check;
}

bool is_indexed_format(struct archive* reader)
{
    const int base = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    return base == ARCHIVE_FORMAT_ZIP || base == ARCHIVE_FORMAT_7ZIP;
}

// The extraction's state, shared by the archive's passes.
class Extraction {
public:
    Extraction(const std::string& archive, const std::string& label, const std::string& destination,
               const InstallLimits& limits, const InstallProgress& progress, const std::atomic<bool>* cancelled,
               const SelectedFiles* selected = nullptr, ArchiveListing* listing = nullptr,
               const ArchiveWanted* wanted = nullptr)
        : archive_(archive), label_(label), destination_(destination), limits_(limits), progress_(progress),
          cancelled_(cancelled), selected_(selected), listing_(listing), wanted_(wanted)
    {
    }

    ExtractReport run()
    {
        std::error_code code;
        archive_bytes_ = fs::file_size(native_path(archive_), code);
        if (code)
            archive_bytes_ = 0;
        // A listing writes nothing (and has no folder to ask about).
        free_ = listing_ != nullptr ? UINT64_MAX : free_bytes(destination_, limits_);
        room_ = writable_bytes(free_, limits_);
        // Zip and 7z name every entry and its size up front: the total is
        // judged before anything is written (a zip's from its central
        // directory, a 7z's from its headers).
        bool indexed = false;
        if (!pass(false, indexed) || stop_)
            return report_;
        if (indexed && !pass(true, indexed))
            return report_;
        if (selected_ != nullptr)
            finish_selection();
        return report_;
    }

private:
    bool fail(InstallStatus status, const std::string& text)
    {
        report_.status = status;
        report_.lines.push_back({"ERROR", text});
        return false;
    }

    bool refuse(const std::string& reason)
    {
        return fail(InstallStatus::refused, format_text("Refused \"%s\": %s.", label_.c_str(), reason.c_str()));
    }

    bool damaged(struct archive* reader)
    {
        return fail(InstallStatus::damaged,
                    format_text("Refused \"%s\": the archive is damaged: %s.", label_.c_str(),
                                reader_error(reader).c_str()));
    }

    bool cancel()
    {
        report_.status = InstallStatus::cancelled;
        report_.lines.push_back({"INFO", format_text("Cancelled the install of \"%s\".", label_.c_str())});
        return false;
    }

    // `at_least`: bytes written so far, more may come.
    bool over_limits(uint64_t out_bytes, bool at_least = false)
    {
        if (out_bytes > room_)
            return !refuse(space_refusal(out_bytes, at_least, free_, limits_));
        if (looks_like_bomb(out_bytes, archive_bytes_, limits_))
            return !refuse("it looks like an archive bomb");
        return false;
    }

    bool check_case(const std::string& path)
    {
        if (!limits_.fold_case)
            return true;
        const std::string folded = folded_path(path);
        auto found = folded_paths_.find(folded);
        if (found == folded_paths_.end()) {
            folded_paths_.emplace(folded, path);
            return true;
        }
        if (found->second == path)
            return true;
        return refuse(format_text("\"%s\" and \"%s\" differ only in letter case", found->second.c_str(), path.c_str()));
    }

    // One pass over the archive. Without `write`, stops after the first
    // header unless the format is indexed (then checks the total size, and
    // every header unless a zip's central directory gives the total). With
    // `write`, extracts.
    bool pass(bool write, bool& indexed)
    {
        std::string error;
        // Where most entries are passed over (a listing, an installer's
        // selection), each is a seek in a zip and every seek reads a whole
        // block: small blocks then.
        const bool skipping = listing_ != nullptr || selected_ != nullptr;
        ArchiveReader reader = open_reader(archive_, true, error, skipping ? skipping_block_size : chunk_size);
        if (!reader)
            return fail(InstallStatus::damaged,
                        format_text("Refused \"%s\": the archive is damaged: %s.", label_.c_str(), error.c_str()));
        folded_paths_.clear();
        written_.clear();
        entry_index_ = 0;
        raw_names_.reset();
        uint64_t declared = 0;
        bool first = true;
        for (;;) {
            if (is_cancelled(cancelled_))
                return cancel();
            struct archive_entry* entry = nullptr;
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                return damaged(reader.get());
            ++entry_index_;
            note_name_warning(reader.get(), status);
            if (first && !write) {
                first = false;
                if (listing_ != nullptr && listing_->zip_only &&
                    (archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) {
                    listing_->not_zip = true;
                    stop_ = true;
                    return true;
                }
                indexed = is_indexed_format(reader.get());
                if (!indexed)
                    return extract_from(reader.get(), entry);
                // A zip's central directory gives the sizes at once; a
                // header pass costs as much as a fifth of the extraction.
                uint64_t zip_bytes = 0;
                if ((archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
                    zip_declared_size(archive_, zip_bytes))
                    return !over_limits(zip_bytes);
            }
            const EntryCheck check = check_entry(entry, entry_name(entry));
            if (check.kind == EntryCheck::refused)
                return refuse(check.reason);
            if (check.kind != EntryCheck::skipped && !check_case(check.path))
                return false;
            if (!write) {
                if (check.kind == EntryCheck::file && archive_entry_size_is_set(entry))
                    declared += static_cast<uint64_t>(archive_entry_size(entry));
                continue;
            }
            if (!write_entry(reader.get(), entry, check))
                return false;
            if (stop_)
                return true;
        }
        if (!write)
            return !over_limits(declared);
        return true;
    }

    // The rest of a stream archive, from its first header on.
    bool extract_from(struct archive* reader, struct archive_entry* entry)
    {
        for (;;) {
            const EntryCheck check = check_entry(entry, entry_name(entry));
            if (check.kind == EntryCheck::refused)
                return refuse(check.reason);
            if (check.kind != EntryCheck::skipped && !check_case(check.path))
                return false;
            if (!write_entry(reader, entry, check))
                return false;
            if (stop_)
                return true;
            if (is_cancelled(cancelled_))
                return cancel();
            const int status = archive_read_next_header(reader, &entry);
            if (status == ARCHIVE_EOF)
                return true;
            if (status < ARCHIVE_WARN)
                return damaged(reader);
            ++entry_index_;
            note_name_warning(reader, status);
        }
    }

    // Whether the header just read came with libarchive's warning that it
    // could not convert the entry's name ("Pathname cannot be converted...",
    // "Pathname can't be converted..."): the name is then not text.
    void note_name_warning(struct archive* reader, int status)
    {
        const char* warning = status == ARCHIVE_WARN ? archive_error_string(reader) : nullptr;
        name_unconverted_ = warning != nullptr && std::strncmp(warning, "Pathname ca", 11) == 0;
    }

    // The name of the entry just read (the entry_index_-th of this pass) in
    // UTF-8, or null when it cannot be read. A name in no declared character
    // set is kept when it is valid UTF-8 and read as code page 437 otherwise.
    const std::string* entry_name(struct archive_entry* entry)
    {
        const char* raw = nullptr;
#ifdef _WIN32
        // Declared names (and the others when valid UTF-8) come as wide
        // text. One that is not UTF-8 comes with U+FFFD, or with the
        // warning and then its bytes (tar) or nothing (zip, RAR): the bytes
        // are read from a second reader that converts nothing.
        const wchar_t* wide = name_unconverted_ ? nullptr : archive_entry_pathname_w(entry);
        if (wide != nullptr && std::wcschr(wide, 0xfffd) == nullptr) {
            try {
                name_ = platform_narrow(wide);
                return &name_;
            } catch (const std::system_error&) {
                return nullptr;
            }
        }
        raw = name_unconverted_ ? archive_entry_pathname(entry) : nullptr;
        if (raw == nullptr)
            raw = raw_entry_name();
#else
        // With the thread's UTF-8 text, libarchive gives declared names in
        // UTF-8 and the others as their bytes.
        raw = archive_entry_pathname(entry);
        if (raw == nullptr)
            raw = archive_entry_pathname_utf8(entry);
#endif
        if (raw == nullptr)
            return nullptr;
        name_ = utf8_or_cp437(raw);
        return &name_;
    }

#ifdef _WIN32
    // The bytes of the current entry's name, from a reader that converts no
    // name, kept open and moved along with the main one.
    const char* raw_entry_name()
    {
        std::string error;
        if (!raw_names_ || raw_index_ > entry_index_) {
            raw_names_ = open_reader(archive_, false, error);
            raw_index_ = 0;
            raw_entry_ = nullptr;
        }
        while (raw_names_ && raw_index_ < entry_index_) {
            const int status = archive_read_next_header(raw_names_.get(), &raw_entry_);
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
                raw_names_.reset();
                return nullptr;
            }
            ++raw_index_;
        }
        return raw_names_ && raw_entry_ != nullptr ? archive_entry_pathname(raw_entry_) : nullptr;
    }
#endif

    // An installer's selection: every source met, and each path of the mod
    // counted once (a later entry of a higher rank wrote over it).
    void finish_selection()
    {
        const std::string missing = selected_->missing_source();
        if (!missing.empty()) {
            refuse(missing);
            return;
        }
        report_.files = places_.count();
        report_.bytes = 0;
        for (const auto& [path, bytes] : target_bytes_)
            report_.bytes += bytes;
    }

    // The size of what now lies at a path of the mod (letter case aside).
    void note_target_bytes(const std::vector<std::string>& targets, uint64_t bytes)
    {
        for (const std::string& target : targets) {
            std::string folded = target;
            for (char& c : folded)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            target_bytes_[folded] = bytes;
        }
    }

    // A listing keeps the file entries' paths and the wanted files' bytes.
    bool list_entry(struct archive* reader, const EntryCheck& check)
    {
        if (check.kind != EntryCheck::file)
            return true;
        if (listing_->enough && listing_->enough(check.path)) {
            stop_ = true;
            return true;
        }
        listing_->files.push_back(check.path);
        if (wanted_ == nullptr || !*wanted_ || !(*wanted_)(check.path))
            return true;
        std::string bytes;
        std::unique_ptr<char[]> buffer(new char[chunk_size]);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, buffer.get(), chunk_size);
            if (got < 0)
                return damaged(reader);
            if (got == 0)
                break;
            if (bytes.size() + static_cast<size_t>(got) > listing_->most) {
                listing_->too_large.push_back(check.path);
                return true;
            }
            bytes.append(buffer.get(), static_cast<size_t>(got));
            if (is_cancelled(cancelled_))
                return cancel();
        }
        listing_->contents[check.path] = std::move(bytes);
        return true;
    }

    bool write_entry(struct archive* reader, struct archive_entry*, const EntryCheck& check)
    {
        if (check.kind == EntryCheck::skipped) {
            if (listing_ == nullptr)
                report_.lines.push_back({"WARNING", check.reason});
            return true;
        }
        if (listing_ != nullptr)
            return list_entry(reader, check);
        // With an installer's selection, folders come with their files and
        // the entries not chosen are passed over unread.
        std::vector<std::string> chosen;
        const std::vector<std::string>* targets = nullptr;
        if (selected_ != nullptr) {
            if (check.kind == EntryCheck::folder)
                return true;
            std::vector<SelectedTarget> offered;
            std::string problem;
            if (!selected_->targets_of(check.path, offered, problem))
                return refuse(problem);
            for (const SelectedTarget& target : offered)
                if (places_.claim(target))
                    chosen.push_back(target.path);
            if (chosen.empty())
                return true;
            targets = &chosen;
        }
        const std::string path = destination_ + "/" + (targets != nullptr ? targets->front() : check.path);
        try {
            if (check.kind == EntryCheck::folder) {
                make_directories(path);
                restrict_folder_permissions(path);
                return true;
            }
            // Entries come folder by folder: the parent just made is not
            // looked at again.
            const std::string parent = path.substr(0, path.rfind('/'));
            if (parent != made_folder_) {
                make_directories(parent);
                made_folder_ = parent;
            }
        } catch (const std::exception& failure) {
            return fail(InstallStatus::cannot_write,
                        format_text("Could not install \"%s\": %s", label_.c_str(), failure.what()));
        }
        // The staging folder holds only what this extraction wrote, never a
        // link: a file of the same path is overwritten (the later entry
        // wins), an empty folder removed first.
        std::ofstream out(native_path(path), std::ios::binary | std::ios::trunc);
        if (!out) {
            try {
                if (entry_present(path)) {
                    remove_path(path, false);
                    made_folder_.clear();
                    out.clear();
                    out.open(native_path(path), std::ios::binary | std::ios::trunc);
                }
            } catch (const std::exception&) {
            }
        }
        if (!out)
            return fail(InstallStatus::cannot_write, format_text("Could not install \"%s\": cannot create \"%s\".",
                                                                 label_.c_str(), path_for_line(path).c_str()));
        // A later entry of the same path replaces the earlier one: it is
        // counted once, with its own bytes.
        const auto earlier = written_.find(check.path);
        if (earlier != written_.end()) {
            report_.bytes -= earlier->second;
            --report_.files;
            written_.erase(earlier);
        }
        const uint64_t bytes_before = report_.bytes;
        std::unique_ptr<char[]> buffer(new char[chunk_size]);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, buffer.get(), chunk_size);
            if (got < 0)
                return damaged(reader);
            if (got == 0)
                break;
            errno = 0;
            out.write(buffer.get(), got);
            if (!out)
                return fail(InstallStatus::cannot_write,
                            format_text("Could not install \"%s\": cannot write \"%s\"%s.", label_.c_str(),
                                        path_for_line(path).c_str(), write_reason(errno).c_str()));
            report_.bytes += static_cast<uint64_t>(got);
            if (over_limits(report_.bytes, true))
                return false;
            if (progress_)
                progress_(static_cast<uint64_t>(archive_filter_bytes(reader, -1)), archive_bytes_, check.path);
            if (is_cancelled(cancelled_))
                return cancel();
        }
        errno = 0;
        out.close();
        if (!out)
            return fail(InstallStatus::cannot_write,
                        format_text("Could not install \"%s\": cannot write \"%s\"%s.", label_.c_str(),
                                    path_for_line(path).c_str(), write_reason(errno).c_str()));
        restrict_permissions(path, check.runnable);
        ++report_.files;
        written_[check.path] = report_.bytes - bytes_before;
        if (targets != nullptr) {
            note_target_bytes(*targets, report_.bytes - bytes_before);
            return targets->size() == 1 || copy_to_other_targets(path, *targets, check.runnable);
        }
        return true;
    }

    // An entry an installer places at several paths: copies of the first.
    bool copy_to_other_targets(const std::string& first, const std::vector<std::string>& targets, bool runnable)
    {
        for (size_t i = 1; i < targets.size(); ++i) {
            const std::string copy = destination_ + "/" + targets[i];
            try {
                make_directories(copy.substr(0, copy.rfind('/')));
                std::error_code code;
                fs::copy_file(native_path(first), native_path(copy), fs::copy_options::overwrite_existing, code);
                if (code)
                    throw filesystem_error("copy", code, first, copy);
                restrict_permissions(copy, runnable);
                report_.bytes += fs::file_size(native_path(copy));
                ++report_.files;
            } catch (const std::exception& failure) {
                return fail(InstallStatus::cannot_write,
                            format_text("Could not install \"%s\": %s", label_.c_str(), failure.what()));
            }
        }
        made_folder_.clear();
        return true;
    }

    const std::string archive_;
    const std::string label_;
    const std::string destination_;
    const InstallLimits& limits_;
    const InstallProgress& progress_;
    const std::atomic<bool>* cancelled_;
    const SelectedFiles* selected_;
    SelectedPlaces places_;
    std::map<std::string, uint64_t> target_bytes_;  // folded path in the mod -> its size
    ArchiveListing* listing_;
    bool stop_ = false;  // a listing has what it needs
    const ArchiveWanted* wanted_;
    uint64_t archive_bytes_ = 0;
    uint64_t room_ = 0;
    uint64_t free_ = 0;
    std::map<std::string, std::string> folded_paths_;
    std::map<std::string, uint64_t> written_;  // each file written, with its bytes
    ExtractReport report_;
    size_t entry_index_ = 0;  // entries read in this pass
    bool name_unconverted_ = false;
    std::string made_folder_;  // the folder a file was last written in
    std::string name_;
    ArchiveReader raw_names_;
    size_t raw_index_ = 0;
    struct archive_entry* raw_entry_ = nullptr;
};

}  // namespace

ExtractReport extract_archive(const std::string& archive, const std::string& label, const std::string& destination,
                              const InstallLimits& limits, const InstallProgress& progress,
                              const std::atomic<bool>* cancelled, const SelectedFiles* selected)
{
    Utf8Text utf8;
    try {
        return Extraction(archive, label, destination, limits, progress, cancelled, selected).run();
    } catch (const std::exception& failure) {
        ExtractReport report;
        report.status = InstallStatus::cannot_write;
        report.lines.push_back({"ERROR", format_text("Could not install \"%s\": %s", label.c_str(), failure.what())});
        return report;
    }
}

ArchiveListing list_archive(const std::string& archive, const std::string& label, const ArchiveWanted& wanted,
                            size_t most, const std::atomic<bool>* cancelled,
                            const std::function<bool(const std::string&)>& enough, bool zip_only)
{
    Utf8Text utf8;
    ArchiveListing listing;
    listing.most = most;
    listing.enough = enough;
    listing.zip_only = zip_only;
    try {
        listing.report =
            Extraction(archive, label, std::string(), InstallLimits(), InstallProgress(), cancelled, nullptr, &listing,
                       &wanted)
                .run();
    } catch (const std::exception& failure) {
        listing.report.status = InstallStatus::cannot_write;
        listing.report.lines.push_back({"ERROR", format_text("Could not read \"%s\": %s", label.c_str(), failure.what())});
    }
    return listing;
}

namespace {

// The folder's entries, checked, with the size of its files.
struct FolderPlan {
    std::vector<std::pair<std::string, bool>> entries;  // relative path, is folder
    std::vector<std::string> skipped;
    uint64_t bytes = 0;
};

bool plan_folder_copy(const std::string& source, const std::string& label, FolderPlan& plan,
                      ExtractReport& report)
{
    const fs::path root = native_path(source);
    std::error_code code;
    // Links are never followed: a linked folder is skipped, not entered.
    for (fs::recursive_directory_iterator walk(root, code), end; !code && walk != end; walk.increment(code)) {
        std::string relative;
        for (const fs::path& part : walk->path().lexically_relative(root))
            relative += (relative.empty() ? "" : "/") + narrow_path(part);
        const fs::file_status status = walk->symlink_status(code);
        if (code)
            break;
        const std::string problem = entry_path_problem(relative.data(), relative.size());
        if (!problem.empty()) {
            report.status = InstallStatus::refused;
            report.lines.push_back({"ERROR", format_text("Refused \"%s\": entry \"%s\": %s.", label.c_str(),
                                                         relative.c_str(), problem.c_str())});
            return false;
        }
        if (fs::is_directory(status)) {
            plan.entries.emplace_back(relative, true);
        } else if (fs::is_regular_file(status)) {
            plan.entries.emplace_back(relative, false);
            plan.bytes += walk->file_size(code);
        } else {
            plan.skipped.push_back(format_text("Skipped \"%s\": it is %s.", path_for_line(relative).c_str(),
                                               fs::is_symlink(status) ? "a symbolic link" : "a special file"));
        }
    }
    if (code) {
        report.status = InstallStatus::refused;
        report.lines.push_back({"ERROR", format_text("Refused \"%s\": %s", label.c_str(),
                                                     filesystem_error("directory_iterator", code, source).what())});
        return false;
    }
    return true;
}

}  // namespace

ArchiveListing list_folder_files(const std::string& source, const std::string& label, const ArchiveWanted& wanted,
                                 size_t most)
{
    ArchiveListing listing;
    listing.most = most;
    try {
        FolderPlan plan;
        if (!plan_folder_copy(source, label, plan, listing.report))
            return listing;
        for (const auto& [relative, is_folder] : plan.entries) {
            if (is_folder)
                continue;
            listing.files.push_back(relative);
            if (!wanted || !wanted(relative))
                continue;
            std::error_code code;
            const uint64_t size = fs::file_size(native_path(source + "/" + relative), code);
            if (code || size > most) {
                listing.too_large.push_back(relative);
                continue;
            }
            std::ifstream in(native_path(source + "/" + relative), std::ios::binary);
            std::string bytes(static_cast<size_t>(size), '\0');
            in.read(&bytes[0], static_cast<std::streamsize>(size));
            bytes.resize(static_cast<size_t>(in.gcount()));
            listing.contents[relative] = std::move(bytes);
        }
    } catch (const std::exception& failure) {
        listing.report.status = InstallStatus::refused;
        listing.report.lines.push_back({"ERROR", format_text("Could not read \"%s\": %s", label.c_str(), failure.what())});
    }
    return listing;
}

ExtractReport copy_folder(const std::string& source, const std::string& label, const std::string& destination,
                          const InstallLimits& limits, const InstallProgress& progress,
                          const std::atomic<bool>* cancelled, const SelectedFiles* selected)
{
    ExtractReport report;
    try {
        FolderPlan plan;
        if (!plan_folder_copy(source, label, plan, report))
            return report;
        const uint64_t available = free_bytes(destination, limits);
        if (plan.bytes > writable_bytes(available, limits)) {
            report.status = InstallStatus::refused;
            report.lines.push_back({"ERROR", format_text("Refused \"%s\": %s.", label.c_str(),
                                                         space_refusal(plan.bytes, false, available, limits).c_str())});
            return report;
        }
        for (const std::string& line : plan.skipped)
            report.lines.push_back({"WARNING", line});
        // What is copied where: every entry, or an installer's selection.
        std::vector<std::tuple<std::string, std::string, bool>> copies;  // from, to (relative), is folder
        std::map<std::string, std::pair<size_t, size_t>> winners;         // folded to -> rank, index in copies
        for (const auto& [relative, is_folder] : plan.entries) {
            if (selected == nullptr) {
                copies.emplace_back(relative, relative, is_folder);
                continue;
            }
            if (is_folder)
                continue;
            std::vector<SelectedTarget> targets;
            std::string problem;
            if (!selected->targets_of(relative, targets, problem)) {
                report.status = InstallStatus::refused;
                report.lines.push_back({"ERROR", format_text("Refused \"%s\": %s.", label.c_str(), problem.c_str())});
                return report;
            }
            for (const SelectedTarget& target : targets) {
                std::string folded = target.path;
                for (char& c : folded)
                    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                const auto [place, fresh] = winners.emplace(folded, std::make_pair(target.rank, copies.size()));
                if (fresh) {
                    copies.emplace_back(relative, target.path, false);
                } else if (place->second.first <= target.rank) {
                    place->second.first = target.rank;
                    copies[place->second.second] = std::make_tuple(relative, target.path, false);
                }
            }
        }
        if (selected != nullptr) {
            const std::string missing = selected->missing_source();
            if (!missing.empty()) {
                report.status = InstallStatus::refused;
                report.lines.push_back({"ERROR", format_text("Refused \"%s\": %s.", label.c_str(), missing.c_str())});
                return report;
            }
        }
        std::unique_ptr<char[]> buffer(new char[chunk_size]);
        for (const auto& [relative, target, is_folder] : copies) {
            const std::string to = destination + "/" + target;
            if (selected != nullptr)
                make_directories(to.substr(0, to.rfind('/')));
            if (is_folder) {
                make_directories(to);
                restrict_folder_permissions(to);
                continue;
            }
            const std::string from = source + "/" + relative;
            std::ifstream in(native_path(from), std::ios::binary);
            std::ofstream out(native_path(to), std::ios::binary | std::ios::trunc);
            if (!in || !out) {
                report.status = !in ? InstallStatus::refused : InstallStatus::cannot_write;
                report.lines.push_back({"ERROR", format_text("Could not install \"%s\": cannot copy \"%s\".",
                                                             label.c_str(), path_for_line(relative).c_str())});
                return report;
            }
            int write_error = 0;
            while (in) {
                in.read(buffer.get(), chunk_size);
                const std::streamsize got = in.gcount();
                if (got <= 0)
                    break;
                errno = 0;
                out.write(buffer.get(), got);
                if (!out) {
                    write_error = errno;
                    break;
                }
                report.bytes += static_cast<uint64_t>(got);
                if (progress)
                    progress(report.bytes, plan.bytes, relative);
                if (is_cancelled(cancelled)) {
                    report.status = InstallStatus::cancelled;
                    report.lines.push_back({"INFO", format_text("Cancelled the install of \"%s\".", label.c_str())});
                    return report;
                }
            }
            if (out) {
                errno = 0;
                out.close();
                if (!out)
                    write_error = errno;
            }
            if (in.bad() || !out) {
                report.status = in.bad() ? InstallStatus::refused : InstallStatus::cannot_write;
                report.lines.push_back({"ERROR", format_text("Could not install \"%s\": cannot copy \"%s\"%s.",
                                                             label.c_str(), path_for_line(relative).c_str(),
                                                             in.bad() ? "" : write_reason(write_error).c_str())});
                return report;
            }
            std::error_code code;
            const fs::perms perms = fs::status(native_path(from), code).permissions();
            restrict_permissions(to, (perms & (fs::perms::owner_exec | fs::perms::group_exec |
                                               fs::perms::others_exec)) != fs::perms::none);
            ++report.files;
        }
    } catch (const std::exception& failure) {
        report.status = InstallStatus::cannot_write;
        report.lines.push_back({"ERROR", format_text("Could not install \"%s\": %s", label.c_str(), failure.what())});
    }
    return report;
}
