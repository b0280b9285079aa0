# Dear ImGui, compiled from the sources in IMGUI_DIR (never copied into the tree).
# imgui_headers: include paths and the definitions every user must share.
# imgui: the library the program links, with ImGui's FreeType font builder.
# imgui_testable: the same library with the item hooks that the headless
#   interface tests use to find items by label.
# imgui_sdl_backends: the SDL2 platform and SDL_Renderer back ends.
if(NOT EXISTS "${IMGUI_DIR}/imgui.cpp")
    message(FATAL_ERROR "Dear ImGui not found in IMGUI_DIR=${IMGUI_DIR}; run scripts/setup.sh first")
endif()

# Fonts are read by FreeType (ImGui's misc/freetype builder), not by ImGui's
# own reader, which trusts its input.
find_package(Freetype REQUIRED)

add_library(imgui_headers INTERFACE)
target_include_directories(imgui_headers SYSTEM INTERFACE
    "${IMGUI_DIR}" "${IMGUI_DIR}/backends" "${IMGUI_DIR}/misc/freetype")
target_compile_definitions(imgui_headers INTERFACE IMGUI_USE_WCHAR32 IMGUI_DISABLE_DEMO_WINDOWS)

set(imgui_sources
    "${IMGUI_DIR}/imgui.cpp" "${IMGUI_DIR}/imgui_draw.cpp"
    "${IMGUI_DIR}/imgui_tables.cpp" "${IMGUI_DIR}/imgui_widgets.cpp")

# ImGui's FreeType builder calls the checked forms of five FreeType calls
# (src/fonts/freetype_checks.h says why); its own file stays as it is.
set(imgui_freetype_source "${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp")
set(imgui_freetype_checked_calls)
foreach(call FT_New_Memory_Face FT_Select_Charmap FT_Request_Size FT_Load_Glyph FT_Render_Glyph)
    list(APPEND imgui_freetype_checked_calls "${call}=tallowick_checked_${call}")
endforeach()
set(imgui_freetype_sources "${imgui_freetype_source}"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/fonts/freetype_checks.cpp")
# Source properties hold in the folder that sets them; folders that compile
# these files again call this too, with SANITIZED when they are built with
# UndefinedBehaviorSanitizer: the builder calls memset(NULL, 0, 0) for a font
# with none of the glyphs asked for, which that sanitizer reports although
# nothing is written.
function(imgui_freetype_source_properties)
    set(options)
    if("${ARGN}" STREQUAL "SANITIZED")
        set(options -fno-sanitize=nonnull-attribute)
    endif()
    set_source_files_properties("${imgui_freetype_source}" PROPERTIES
        COMPILE_DEFINITIONS "${imgui_freetype_checked_calls}" COMPILE_OPTIONS "${options}")
    set_source_files_properties("${PROJECT_SOURCE_DIR}/src/fonts/freetype_checks.cpp" PROPERTIES
        COMPILE_OPTIONS "-Wall;-Wextra")
endfunction()
if(TALLOWICK_SANITIZE)
    imgui_freetype_source_properties(SANITIZED)
else()
    imgui_freetype_source_properties()
endif()

# An ImGui library: `name`, built with the FreeType builder, or with ImGui's
# own reader when the second argument is STB (benchmark comparison only).
function(add_imgui_library name)
    if("${ARGN}" STREQUAL "STB")
        add_library(${name} STATIC ${imgui_sources} "${PROJECT_SOURCE_DIR}/src/fonts/freetype_checks.cpp")
    else()
        add_library(${name} STATIC ${imgui_sources} ${imgui_freetype_sources})
        target_compile_definitions(${name} PRIVATE IMGUI_ENABLE_FREETYPE)
    endif()
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC imgui_headers Freetype::Freetype)
endfunction()

add_imgui_library(imgui)

add_imgui_library(imgui_testable)
# The tests also supply ImGui's file functions (tests/ui/ui_harness.cpp), so
# they can see every text ImGui draws, and in which window, through its log.
target_compile_definitions(imgui_testable PRIVATE IMGUI_ENABLE_TEST_ENGINE
    IMGUI_DISABLE_DEFAULT_FILE_FUNCTIONS
    IMGUI_USER_CONFIG="${CMAKE_CURRENT_SOURCE_DIR}/tests/ui/imgui_testable_config.h")

add_library(imgui_sdl_backends STATIC
    "${IMGUI_DIR}/backends/imgui_impl_sdl.cpp"
    "${IMGUI_DIR}/backends/imgui_impl_sdlrenderer.cpp")
target_link_libraries(imgui_sdl_backends PUBLIC imgui_headers ${TALLOWICK_SDL})
