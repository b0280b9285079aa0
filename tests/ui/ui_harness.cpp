#include "ui/ui_harness.h"

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/imgui_compat.h"
#include "app/views.h"

namespace {

// A text drawn in a frame and the window that was current when it was drawn.
struct DrawnText {
    ImGuiWindow* window;
    std::string text;
};

// What one frame submitted. A "span" runs from an item's ItemAdd hook to its
// ItemInfo hook: the texts logged in between are the widget's own label
// (with decorations), replaced by the label as shown once the span closes.
struct FrameRecord {
    std::vector<UiItem> items;
    std::vector<DrawnText> texts;
    bool span_open = false;
    ImGuiID span_id = 0;
    size_t span_start = 0;
};

FrameRecord recording;
FrameRecord last_frame;
bool capturing = false;  // between NewFrame and Render of a harness frame

// The handle ImGui writes a frame's log to; it is never a real file.
char log_sink_marker;
FILE* const log_sink = reinterpret_cast<FILE*>(&log_sink_marker);

std::string window_name(ImGuiWindow* window)
{
    return window != nullptr ? std::string(window->Name) : std::string();
}

// The part of a label ImGui shows: up to "##".
std::string shown_part(const char* label)
{
    const char* end = std::strstr(label, "##");
    return end != nullptr ? std::string(label, end) : std::string(label);
}

// Texts ImGui's log adds that the interface never drew as text.
bool is_log_artifact(const std::string& chunk)
{
    return chunk.empty() || chunk == "\n" || chunk == "\r\n" ||
           chunk == "--------------------------------" || chunk == " |";
}

void record_logged_text(const char* data, size_t size)
{
    ImGuiContext& g = *GImGui;
    std::string chunk(data, size);
    // ImGui puts one space before a text that is not first on its log line;
    // it is not part of the text.
    if (!g.LogLineFirstItem && !chunk.empty() && chunk[0] == ' ')
        chunk.erase(0, 1);
    if (!is_log_artifact(chunk))
        recording.texts.push_back({g.CurrentWindow, std::move(chunk)});
    // No position-based line breaks and no indentation: one log write is one
    // line of one text.
    g.LogLinePosY = FLT_MAX;
    g.LogDepthRef = INT_MAX;
}

void start_text_capture()
{
    capturing = true;
    ImGuiContext& g = *GImGui;
    g.LogEnabled = true;
    g.LogType = ImGuiLogType_File;
    g.LogFile = log_sink;
    g.LogNextPrefix = g.LogNextSuffix = nullptr;
    g.LogLinePosY = FLT_MAX;
    g.LogLineFirstItem = true;
    g.LogDepthRef = INT_MAX;
    g.LogDepthToExpand = INT_MIN;  // logging must not open tree nodes
}

void stop_text_capture()
{
    capturing = false;
    ImGuiContext& g = *GImGui;
    g.LogEnabled = false;
    g.LogType = ImGuiLogType_None;
    g.LogFile = nullptr;
    g.LogBuffer.clear();
}

// True when `window` is `root` or one of its child windows, at any depth.
bool inside(ImGuiWindow* window, ImGuiWindow* root)
{
    while (window != nullptr) {
        if (window == root)
            return true;
        if (!(window->Flags & ImGuiWindowFlags_ChildWindow))
            return false;
        window = window->ParentWindow;
    }
    return false;
}

// A child window is named "Parent/Name_XXXXXXXX"; true when `full` is such a
// name for `short_name`.
bool is_child_named(const char* full, const std::string& short_name)
{
    const std::string name(full);
    const std::string infix = "/" + short_name + "_";
    if (name.size() < infix.size() + 8)
        return false;
    return name.compare(name.size() - 8 - infix.size(), infix.size(), infix) == 0;
}

}  // namespace

// Called through IM_ASSERT in imgui_testable (see imgui_testable_config.h):
// ImGui stops logging at each top-level End(); start it again.
void ui_harness_resume_text_capture()
{
    if (capturing && GImGui != nullptr && !GImGui->LogEnabled)
        start_text_capture();
}

// ---- ImGui's test-engine hooks -------------------------------------------

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, const ImRect& bb, ImGuiID id)
{
    recording.items.push_back({id, std::string(), bb, window_name(ctx->CurrentWindow)});
    recording.span_open = true;
    recording.span_id = id;
    recording.span_start = recording.texts.size();
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags)
{
    const std::string full_label = label != nullptr ? label : "";
    // MenuItem reports the label of its inner Selectable under the same id;
    // BeginMenu reports its popup's id right after its Selectable.
    if (!recording.items.empty() && recording.items.back().id == id) {
        if (!full_label.empty())
            recording.items.back().label = full_label;
    } else {
        recording.items.push_back(
            {id, full_label, ctx->LastItemData.Rect, window_name(ctx->CurrentWindow)});
    }
    if (recording.span_open && recording.span_id == id) {
        recording.texts.resize(recording.span_start);
        const std::string shown = shown_part(full_label.c_str());
        if (!shown.empty())
            recording.texts.push_back({ctx->CurrentWindow, shown});
        recording.span_open = false;
    }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID id)
{
    for (const UiItem& item : last_frame.items) {
        if (item.id == id && !item.label.empty())
            return item.label.c_str();
    }
    return nullptr;
}

// ---- ImGui's file functions (left out of imgui_testable) -----------------

ImFileHandle ImFileOpen(const char* filename, const char* mode)
{
    return std::fopen(filename, mode);
}

bool ImFileClose(ImFileHandle file)
{
    if (file == log_sink)
        return true;
    return std::fclose(file) == 0;
}

unsigned long long ImFileGetSize(ImFileHandle file)
{
    long offset = 0;
    long size = 0;
    if ((offset = std::ftell(file)) == -1 || std::fseek(file, 0, SEEK_END) != 0 ||
        (size = std::ftell(file)) == -1 || std::fseek(file, offset, SEEK_SET) != 0)
        return static_cast<unsigned long long>(-1);
    return static_cast<unsigned long long>(size);
}

unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count,
                              ImFileHandle file)
{
    return std::fread(data, static_cast<size_t>(size), static_cast<size_t>(count), file);
}

unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count,
                               ImFileHandle file)
{
    if (file == log_sink) {
        record_logged_text(static_cast<const char*>(data), static_cast<size_t>(size * count));
        return count;
    }
    return std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file);
}

// ---- The fixture -----------------------------------------------------------

void UiHarness::SetUp()
{
    TempDataDir::SetUp();
    prepare_data();
    recording = FrameRecord();
    last_frame = FrameRecord();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    load_fonts(io);
    apply_style(ImGui::GetStyle());
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    GImGui->TestEngineHookItems = true;
    move_mouse_away();
    frame();
}

void UiHarness::TearDown()
{
    ImGui::DestroyContext();
    recording = FrameRecord();
    last_frame = FrameRecord();
    TempDataDir::TearDown();
}

void UiHarness::frame()
{
    recording = FrameRecord();
    ImGui::NewFrame();
    if (log_texts)
        start_text_capture();
    draw_main_window();
    ImGui::Render();
    if (log_texts)
        stop_text_capture();
    last_frame = std::move(recording);
    recording = FrameRecord();
}

const UiItem* UiHarness::find(const std::string& label)
{
    for (const UiItem& item : last_frame.items) {
        if (item.label == label)
            return &item;
    }
    return nullptr;
}

bool UiHarness::click(const std::string& label)
{
    const UiItem* item = find(label);
    if (item == nullptr)
        return false;
    click_at(item->rect.GetCenter());
    return true;
}

void UiHarness::click_at(const ImVec2& point)
{
    // 1.86 has no input queue: ImGui sees the press and the release only
    // when each lasts a whole frame.
    ImGuiIO& io = ImGui::GetIO();
    compat_set_mouse(io, point, false);
    frame();
    compat_set_mouse(io, point, true);
    frame();
    compat_set_mouse(io, point, false);
    frame();
    frame();
}

bool UiHarness::drag(const std::string& from, const std::string& to)
{
    const UiItem* source = find(from);
    const UiItem* target = find(to);
    if (source == nullptr || target == nullptr)
        return false;
    const ImVec2 start = source->rect.GetCenter();
    const ImVec2 end = target->rect.GetCenter();
    ImGuiIO& io = ImGui::GetIO();
    compat_set_mouse(io, start, false);
    frame();
    compat_set_mouse(io, start, true);
    frame();
    // Past ImGui's drag threshold first, then on to the target in steps.
    for (int step = 1; step <= 4; ++step) {
        const float t = static_cast<float>(step) / 4.0f;
        compat_set_mouse(io, ImVec2(start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t + 10.0f * (1.0f - t)),
                         true);
        frame();
    }
    compat_set_mouse(io, end, true);
    frame();
    compat_set_mouse(io, end, false);
    frame();
    frame();
    return true;
}

bool UiHarness::hover(const std::string& label)
{
    const UiItem* item = find(label);
    if (item == nullptr)
        return false;
    compat_set_mouse(ImGui::GetIO(), item->rect.GetCenter(), false);
    frame();
    frame();
    return true;
}

bool UiHarness::open_menu(const std::string& label)
{
    // A click on an open menu of the menu bar shuts it, and hovering a menu
    // bar item while another menu is open opens it before the click lands:
    // so click, look, and click once more when it ended up shut.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const UiItem* item = find(label);
        if (item == nullptr)
            return false;
        if (ImGui::IsPopupOpen(item->id, ImGuiPopupFlags_AnyPopupLevel))
            return true;
        click(label);
    }
    const UiItem* item = find(label);
    return item != nullptr && ImGui::IsPopupOpen(item->id, ImGuiPopupFlags_AnyPopupLevel);
}

std::vector<std::string> UiHarness::labels()
{
    std::vector<std::string> result;
    for (const UiItem& item : last_frame.items) {
        if (!item.label.empty())
            result.push_back(item.label);
    }
    return result;
}

ImGuiWindow* UiHarness::window(const std::string& name)
{
    if (ImGuiWindow* found = ImGui::FindWindowByName(name.c_str()))
        return found;
    for (ImGuiWindow* candidate : GImGui->Windows) {
        if ((candidate->Flags & ImGuiWindowFlags_ChildWindow) && is_child_named(candidate->Name, name))
            return candidate;
    }
    return nullptr;
}

bool UiHarness::window_exists(const std::string& name)
{
    // Active is still the last frame's: NewFrame clears it.
    ImGuiWindow* found = window(name);
    return found != nullptr && found->Active;
}

std::vector<std::string> UiHarness::texts(const std::string& window_name)
{
    std::vector<std::string> result;
    ImGuiWindow* root = window(window_name);
    if (root == nullptr)
        return result;
    for (const DrawnText& drawn : last_frame.texts) {
        if (inside(drawn.window, root))
            result.push_back(drawn.text);
    }
    return result;
}

void UiHarness::move_mouse_away()
{
    compat_set_mouse(ImGui::GetIO(), ImVec2(-FLT_MAX, -FLT_MAX), false);
}
