#pragma once
// A fixture for tests of the font loading: a fresh data directory and an
// ImGui context of its own; skipped where Debian's Noto Sans is missing.
#include <imgui.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "storage/atlas_cache.h"
#include "support/temp_data_dir.h"

// The system's Noto Sans, which the font tests copy or damage.
inline const char* const system_font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
// The system's Noto Sans CJK collection, the Japanese font users have.
inline const char* const system_cjk_font = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class FontContext : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        if (!std::filesystem::exists(system_font))
            GTEST_SKIP() << "no Noto Sans installed";
        ImGui::CreateContext();
    }
    void TearDown() override
    {
        if (ImGui::GetCurrentContext() != nullptr)
            ImGui::DestroyContext();
        TempDataDir::TearDown();
    }
};

// A fixture for tests of whole starts with the fonts users have: a fresh data
// directory with an empty fonts folder, no ImGui context yet; skipped where
// Noto Sans or Noto Sans CJK is missing.
class NotoFontsDataDir : public TempDataDir {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(system_font) || !std::filesystem::exists(system_cjk_font))
            GTEST_SKIP() << "no Noto Sans or Noto Sans CJK installed";
        TempDataDir::SetUp();
        std::filesystem::create_directories(fonts());
    }

    std::string fonts() const { return data() + "fonts/"; }
    // Copies the font file `source` into the fonts folder as `name`.
    void install(const char* source, const std::string& name)
    {
        std::filesystem::copy_file(source, fonts() + name);
    }
    // The next start builds the atlas: the cache file is gone.
    static void remove_atlas_cache()
    {
        std::error_code ignored;
        std::filesystem::remove(atlas_cache_file(), ignored);
    }
};
