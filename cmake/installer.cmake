# The Windows installer (packaging/windows/tallowick.nsi), made with NSIS's
# makensis, which Debian ships for Linux: target `installer`, part of the
# Windows build, giving tallowick-VERSION-setup.exe beside tallowick.exe.
# It carries loader.exe and the fonts from Debian's Noto packages with their licences.
# Included by cmake/package.cmake.

find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
    message(STATUS "makensis not found (Debian's nsis): no Windows installer")
    return()
endif()

set(TALLOWICK_FONT_SANS /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf CACHE FILEPATH
    "Noto Sans for the installer (fonts-noto-core)")
set(TALLOWICK_FONT_CJK /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc CACHE FILEPATH
    "The Noto Sans CJK collection for the installer, Japanese first face (fonts-noto-cjk)")
set(TALLOWICK_FONT_SANS_LICENSE /usr/share/doc/fonts-noto-core/copyright CACHE FILEPATH
    "Noto Sans's copyright and licence text")
set(TALLOWICK_FONT_CJK_LICENSE /usr/share/doc/fonts-noto-cjk/copyright CACHE FILEPATH
    "Noto Sans CJK's copyright and licence text")

# The program without its debugging information (12 MB against 2).
set(stripped_program ${CMAKE_CURRENT_BINARY_DIR}/package/tallowick.exe)
add_custom_command(OUTPUT ${stripped_program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/package
    COMMAND ${CMAKE_STRIP} -o ${stripped_program} $<TARGET_FILE:tallowick>
    DEPENDS tallowick VERBATIM)
set(stripped_loader ${CMAKE_CURRENT_BINARY_DIR}/package/loader.exe)
add_custom_command(OUTPUT ${stripped_loader}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/package
    COMMAND ${CMAKE_STRIP} -o ${stripped_loader} $<TARGET_FILE:loader>
    DEPENDS loader VERBATIM)

set(installer_script ${packaging_dir}/windows/tallowick.nsi)
set(installer ${CMAKE_CURRENT_BINARY_DIR}/tallowick-${TALLOWICK_VERSION}-setup.exe)
add_custom_command(OUTPUT ${installer}
    COMMAND ${MAKENSIS} -V2
        -DVERSION=${TALLOWICK_VERSION}
        -DPROGRAM=${stripped_program}
        -DLOADER=${stripped_loader}
        -DFONT_SANS=${TALLOWICK_FONT_SANS}
        -DFONT_CJK=${TALLOWICK_FONT_CJK}
        -DFONT_SANS_LICENSE=${TALLOWICK_FONT_SANS_LICENSE}
        -DFONT_CJK_LICENSE=${TALLOWICK_FONT_CJK_LICENSE}
        -DIMGUI_LICENSE=${IMGUI_DIR}/LICENSE.txt
        -DOUTFILE=${installer}
        ${installer_script}
    DEPENDS ${stripped_program} ${stripped_loader} ${installer_script} ${TALLOWICK_FONT_SANS} ${TALLOWICK_FONT_CJK}
    VERBATIM)
add_custom_target(installer ALL DEPENDS ${installer})
