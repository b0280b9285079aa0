# Dear ImGui, compiled from the sources in IMGUI_DIR (never copied into the tree).
# imgui_headers: include paths and the definitions every user must share.
# imgui: the library the program links.
# imgui_testable: the same library with the item hooks that the headless
#   interface tests use to find items by label.
# imgui_sdl_backends: the SDL2 platform and SDL_Renderer back ends.
if(NOT EXISTS "${IMGUI_DIR}/imgui.cpp")
    message(FATAL_ERROR "Dear ImGui not found in IMGUI_DIR=${IMGUI_DIR}; run scripts/setup.sh first")
endif()

add_library(imgui_headers INTERFACE)
target_include_directories(imgui_headers SYSTEM INTERFACE "${IMGUI_DIR}" "${IMGUI_DIR}/backends")
target_compile_definitions(imgui_headers INTERFACE IMGUI_USE_WCHAR32 IMGUI_DISABLE_DEMO_WINDOWS)

set(imgui_sources
    "${IMGUI_DIR}/imgui.cpp" "${IMGUI_DIR}/imgui_draw.cpp"
    "${IMGUI_DIR}/imgui_tables.cpp" "${IMGUI_DIR}/imgui_widgets.cpp")

add_library(imgui STATIC ${imgui_sources})
target_link_libraries(imgui PUBLIC imgui_headers)

add_library(imgui_testable STATIC ${imgui_sources})
target_link_libraries(imgui_testable PUBLIC imgui_headers)
# The tests also supply ImGui's file functions (tests/ui/ui_harness.cpp), so
# they can see every text ImGui draws, and in which window, through its log.
target_compile_definitions(imgui_testable PRIVATE IMGUI_ENABLE_TEST_ENGINE
    IMGUI_DISABLE_DEFAULT_FILE_FUNCTIONS
    IMGUI_USER_CONFIG="${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/imgui_testable_config.h")

add_library(imgui_sdl_backends STATIC
    "${IMGUI_DIR}/backends/imgui_impl_sdl.cpp"
    "${IMGUI_DIR}/backends/imgui_impl_sdlrenderer.cpp")
target_link_libraries(imgui_sdl_backends PUBLIC imgui_headers ${TALLOWICK_SDL})
