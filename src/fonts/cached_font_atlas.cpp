#include "fonts/cached_font_atlas.h"

#include <imgui.h>
#include <imgui_internal.h>  // ImFileLoadToMemory

#include <cstddef>
#include <exception>
#include <filesystem>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "fonts/saved_font_atlas.h"
#include "log/log.h"
#include "storage/atlas_cache.h"
#include "storage/filesystem.h"

namespace {

constexpr uintmax_t max_atlas_cache_size = 64 * 1024 * 1024;

// The log line "[ LEVEL ] message" said again.
void log_again(const std::string& line)
{
    const size_t end = line.find(" ] ");
    if (line.rfind("[ ", 0) == 0 && end != std::string::npos)
        log_line(line.substr(2, end - 2), line.substr(end + 3));
    else
        log_info(line);
}

// The atlas built at this start, to be kept once the first frame is shown:
// its key and its build's log lines. Empty key: nothing to keep.
struct PendingCache {
    const ImFontAtlas* atlas = nullptr;
    std::string key;
    std::vector<std::string> lines;
};
PendingCache pending;
const ProgramRecord pending_record{"fonts", pending};

}  // namespace

void build_font_atlas_cached(ImFontAtlas& atlas, std::vector<FontFile> files)
{
    pending = PendingCache();
    const std::string file = atlas_cache_file();
    const std::string key = font_atlas_key(atlas, files);
    // A file far larger than any atlas is not read at all.
    std::error_code unknown;
    if (!file.empty() && std::filesystem::file_size(file, unknown) <= max_atlas_cache_size && !unknown) {
        size_t size = 0;
        void* data = ImFileLoadToMemory(file.c_str(), "rb", &size, 0);
        if (data != nullptr) {
            std::vector<std::string> lines;
            if (load_font_atlas(data, size, key, atlas, lines)) {
                for (const std::string& line : lines)
                    log_again(line);
                // The pixels stay in the file's buffer, one byte a texel, for
                // the program's own texture (ui/font_texture.h).
                return;
            }
            IM_FREE(data);
        }
    }

    const size_t first_line = console_lines.size();
    build_font_atlas(atlas, std::move(files));
    if (file.empty())
        return;
    pending.atlas = &atlas;
    pending.key = key;
    pending.lines.assign(console_lines.begin() + static_cast<std::ptrdiff_t>(first_line), console_lines.end());
}

void keep_font_atlas(const ImFontAtlas& atlas)
{
    if (pending.atlas != &atlas || pending.key.empty())
        return;
    const std::string bytes = save_font_atlas(atlas, pending.key, pending.lines);
    pending = PendingCache();
    const std::string file = atlas_cache_file();
    if (bytes.empty() || file.empty())
        return;
    // A cache that cannot be written costs the next start its speed only.
    try {
        make_directories(file.substr(0, file.find_last_of("/\\")));
        std::string error;
        write_file_atomically(file, bytes, error);
    } catch (const std::exception&) {
    }
}

bool font_atlas_waits_to_be_kept(const ImFontAtlas& atlas)
{
    return pending.atlas == &atlas && !pending.key.empty();
}
