#pragma once
// Headless interface tests: real frames of draw_main_window() in an ImGui
// context without SDL or renderer, with every item of a frame recorded and
// clicks and hovers fed in as mouse input across frames.
//
// How items are found: ImGui (built as imgui_testable) calls the test-engine
// hooks for every item with an id; the harness records the item's rectangle,
// id, full label (with any "##"/"###" part) and window. A menu (BeginMenu) is
// found by its label ("File", "Packs", "Load Game"); its id is the id of its
// popup.
//
// How texts are seen: text items carry no id and reach no hook, so the harness
// runs each frame with ImGui's logging switched on into a "file" of its own
// (kept on across windows; imgui_testable_config.h says how).
// ImGui logs every text it renders (Text, TextUnformatted, window titles, menu
// and item labels, tooltips) while the window that draws it is current, so
// each text is kept with its window. A widget's label is kept once, as shown
// (the part before "##"), without the decorations ImGui adds to logged
// buttons ("[", "]"); a text with line breaks gives one entry per line;
// separators give nothing. Logging also turns off ImGui's clipping: texts
// scrolled out of view are still listed (use item rectangles to test what is
// visible), and tree nodes are not opened by it.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "support/temp_data_dir.h"

struct UiItem {
    ImGuiID id;
    std::string label;   // full label as passed to ImGui, "" for unlabelled items
    ImRect rect;         // screen rectangle of the last frame
    std::string window;  // name of the ImGui window it was submitted in
};

class UiHarness : public TempDataDir {
protected:
    // TempDataDir::SetUp, prepare_data(), then an ImGui context: DisplaySize
    // 1280 x 720, no ini file, load_fonts (the fresh data directory has no
    // fonts, so the built-in font), apply_style, atlas built; one frame is run.
    void SetUp() override;
    // Puts files into the fresh data directory before the program's start-up
    // reads them (fonts, for instance). Nothing by default.
    virtual void prepare_data() {}
    // Destroys the context, then TempDataDir::TearDown.
    void TearDown() override;

    // One frame: NewFrame, draw_main_window(), Render; items and texts recorded.
    void frame();
    // False: frames run without ImGui's log, as in the program, so long lists
    // are clipped to what is in view; texts() then lists nothing. Items are
    // recorded either way.
    bool log_texts = true;
    // The item of the last frame whose full label equals `label`, else null.
    // The pointer is valid until the next frame.
    const UiItem* find(const std::string& label);
    // Hover, press and release over the item's centre across three frames,
    // then one more frame. False (and no frame) when it is not found.
    bool click(const std::string& label);
    // Presses on the item `from`, moves in steps onto the item `to` and
    // releases there, a frame for each step (a drag and drop); false (and
    // no frame) when either is not found.
    bool drag(const std::string& from, const std::string& to);
    // Moves the mouse over the item and runs two frames; false when not found.
    bool hover(const std::string& label);
    // Clicks a menu ("File", "Packs", or a submenu such as "Load Game") so
    // that its popup is open on return; false when it is not found or stays shut.
    bool open_menu(const std::string& label);
    // Labels of the last frame's labelled items, in submission order.
    std::vector<std::string> labels();
    // An ImGui window of that name (or a child window of that short name, such
    // as "Console") was drawn in the last frame.
    bool window_exists(const std::string& name);
    // The ImGui window of that name (ImGui::FindWindowByName; "###main" finds
    // the main window whatever its title), else a child window of that short
    // name, else null.
    ImGuiWindow* window(const std::string& name);
    // The texts drawn in that window and its child windows in the last frame,
    // in drawing order (see above). Tooltips are windows of their own, named
    // "##Tooltip_00".
    std::vector<std::string> texts(const std::string& window_name);
    // Hover, press and release at a screen point across three frames, then
    // one more frame (for places that have no labelled item).
    void click_at(const ImVec2& point);
    // Moves the mouse away from every window (no frame is run).
    void move_mouse_away();
};
