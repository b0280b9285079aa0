// Placeholder: filled in by its owner.
#include "platform/platform.h"

void* native_window = nullptr;
void* platform_query_native_window(SDL_Window*) { return nullptr; }
void platform_set_dll_directory() {}
bool platform_explore_folder(const std::string&) { return false; }
bool platform_open_file(const std::string&) { return false; }
bool platform_choose_executable(char*, size_t, const std::string&, std::string&) { return false; }
bool platform_set_current_directory(const std::string&) { return false; }
bool platform_start_process(const std::string&, const std::string&, const std::vector<std::string>&, const std::string&, std::string&) { return false; }
