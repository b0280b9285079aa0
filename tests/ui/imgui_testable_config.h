#pragma once
// ImGui configuration of the library the interface tests link (imgui_testable).
// ImGui's own file functions are left out (IMGUI_DISABLE_DEFAULT_FILE_FUNCTIONS)
// and supplied by ui_harness.cpp, which passes every file through to stdio
// except the log "file" of a frame: that is how the harness sees each text
// ImGui draws together with the window it is drawn in. The handle type stays
// FILE*, as in the program's ImGui.
//
// ImGui ends logging at the End() of every top-level window. IM_ASSERT runs
// at the start of every Begin() and right after that point in End(), so it is
// also where the harness switches its capture back on (only while a frame is
// being captured; ImGui's own assertions are unchanged).
#include <cassert>
#include <cstdio>

void ui_harness_resume_text_capture();
#define IM_ASSERT(_EXPR) (ui_harness_resume_text_capture(), assert(_EXPR))

typedef FILE* ImFileHandle;
ImFileHandle ImFileOpen(const char* filename, const char* mode);
bool ImFileClose(ImFileHandle file);
unsigned long long ImFileGetSize(ImFileHandle file);
unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count,
                              ImFileHandle file);
unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count,
                               ImFileHandle file);
