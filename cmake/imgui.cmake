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
# What a static FreeType needs after it (the Windows build's: its zlib).
set(TALLOWICK_FREETYPE_LINK_LIBRARIES "" CACHE STRING
    "Libraries a static FreeType needs after it, in link order")

add_library(imgui_headers INTERFACE)
target_include_directories(imgui_headers SYSTEM INTERFACE
    "${IMGUI_DIR}" "${IMGUI_DIR}/backends" "${IMGUI_DIR}/misc/freetype")
target_compile_definitions(imgui_headers INTERFACE IMGUI_USE_WCHAR32 IMGUI_DISABLE_DEMO_WINDOWS)

set(imgui_sources
    "${IMGUI_DIR}/imgui.cpp" "${IMGUI_DIR}/imgui_draw.cpp"
    "${IMGUI_DIR}/imgui_tables.cpp" "${IMGUI_DIR}/imgui_widgets.cpp")

# ImGui's FreeType builder is compiled only inside the file of its checks,
# src/fonts/freetype_checks.cpp, which includes ImGui's file (unchanged) with
# five FreeType calls renamed to the checked forms (freetype_checks.h says
# why): no target can have the builder without its checks. A target that
# lists ImGui's file itself is a configure error (imgui_check_freetype_builder).
set(imgui_freetype_builder "${PROJECT_SOURCE_DIR}/src/fonts/freetype_checks.cpp")
# Warnings for the checks (ImGui's own sources are built without them), and
# with SANITIZED, for targets built with UndefinedBehaviorSanitizer: the
# builder calls memset(NULL, 0, 0) for a font with none of the glyphs asked
# for, which that sanitizer reports although nothing is written. Source
# properties hold in the folder that sets them: folders that compile the file
# again call this too (without, they only lose these options).
function(imgui_freetype_source_properties)
    set(options -Wall -Wextra)
    if("${ARGN}" STREQUAL "SANITIZED")
        list(APPEND options -fno-sanitize=nonnull-attribute)
    endif()
    set_source_files_properties("${imgui_freetype_builder}" PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
if(TALLOWICK_SANITIZE)
    imgui_freetype_source_properties(SANITIZED)
else()
    imgui_freetype_source_properties()
endif()

# Fails the configuration when a target of `folder` or of a folder below it
# compiles ImGui's FreeType builder from its own file: it would run without
# the checks. The top folder calls it last, when every target is known.
function(imgui_check_freetype_builder folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(source MATCHES "(^|/)imgui_freetype\\.cpp$")
                message(FATAL_ERROR "${target} compiles ${source}: ImGui's FreeType builder without "
                    "the checks. Add \${imgui_freetype_builder} (src/fonts/freetype_checks.cpp) instead.")
            endif()
        endforeach()
    endforeach()
    get_property(folders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(below ${folders})
        imgui_check_freetype_builder("${below}")
    endforeach()
endfunction()

# An ImGui library: `name`, built with the FreeType builder, or with ImGui's
# own reader when the second argument is STB (benchmark comparison only; the
# checked builder is there too, unused, for the checks the program calls).
function(add_imgui_library name)
    add_library(${name} STATIC ${imgui_sources} ${imgui_freetype_builder})
    if(NOT "${ARGN}" STREQUAL "STB")
        target_compile_definitions(${name} PRIVATE IMGUI_ENABLE_FREETYPE)
    endif()
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC imgui_headers Freetype::Freetype ${TALLOWICK_FREETYPE_LINK_LIBRARIES})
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
