#pragma once
// A fixture for tests of the font loading: a fresh data directory and an
// ImGui context of its own; skipped where Debian's Noto Sans is missing.
#include <imgui.h>

#include <filesystem>

#include "support/temp_data_dir.h"

// The system's Noto Sans, which the font tests copy or damage.
inline const char* const system_font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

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
