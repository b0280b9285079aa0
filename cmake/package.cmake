# Installation and packages, built by scripts/package.sh:
#  - Linux: install rules and CPack's DEB generator for the Debian package
#    (program and loader in /usr/lib/tallowick, a launcher script in
#    /usr/bin, icon, menu entry, AppStream metadata, manual page);
#  - Windows: the NSIS installer, `installer` target (packaging/windows).
# Included last by the top-level CMakeLists.txt, so that targets defined
# before it (the loader) are known here.

set(TALLOWICK_VERSION ${PROJECT_VERSION})
set(TALLOWICK_RELEASE_DATE 2026-12-15)   # also in packaging/linux/changelog.in
set(TALLOWICK_APP_ID org.quornhal.tallowick)
set(packaging_dir "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(package_build_dir "${CMAKE_CURRENT_BINARY_DIR}/package")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
    return()
endif()

# The files the package needs that are made at build time: PNG icons drawn
# from the SVG, the gzipped manual page and changelog.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# Absolute: the launcher script changes into it before starting the program.
set(TALLOWICK_PROGRAM_DIR "${CMAKE_INSTALL_PREFIX}/lib/tallowick")

configure_file(${packaging_dir}/linux/tallowick.in ${package_build_dir}/tallowick @ONLY)
configure_file(${packaging_dir}/linux/${TALLOWICK_APP_ID}.metainfo.xml
               ${package_build_dir}/${TALLOWICK_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_dir}/linux/tallowick.1 ${package_build_dir}/tallowick.1 @ONLY)
configure_file(${packaging_dir}/linux/changelog.in ${package_build_dir}/changelog @ONLY)

set(icon_svg ${packaging_dir}/tallowick.svg)
set(package_outputs)
foreach(size 16 24 32 48 64 128 256)
    set(png ${package_build_dir}/icons/${size}x${size}/${TALLOWICK_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build_dir}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
    list(APPEND package_outputs ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(file tallowick.1 changelog)
    # -n: no name or time stamp inside, so the same input gives the same file.
    add_custom_command(OUTPUT ${package_build_dir}/${file}.gz
        COMMAND ${GZIP} -9nf -k ${package_build_dir}/${file}
        DEPENDS ${package_build_dir}/${file} VERBATIM)
    list(APPEND package_outputs ${package_build_dir}/${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_outputs})

install(TARGETS tallowick RUNTIME DESTINATION lib/tallowick)
# The message "Pack \"%s\" alrady exists!" is the program's own text, kept.
install(FILES ${packaging_dir}/linux/lintian-overrides DESTINATION share/lintian/overrides
        RENAME tallowick)
install(PROGRAMS ${package_build_dir}/tallowick DESTINATION bin)
install(FILES ${packaging_dir}/linux/${TALLOWICK_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${package_build_dir}/${TALLOWICK_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${TALLOWICK_APP_ID}.svg)
install(FILES ${package_build_dir}/tallowick.1.gz DESTINATION share/man/man1)
install(FILES ${package_build_dir}/changelog.gz ${packaging_dir}/linux/copyright
        DESTINATION share/doc/tallowick)

set(CPACK_DEBIAN_PACKAGE_SUGGESTS "")
if(TARGET loader)
    # Beside the program: Play looks for loader.exe in the program's current
    # directory, which the launcher script sets to this folder.
    install(TARGETS loader RUNTIME DESTINATION lib/tallowick)
    configure_file(${packaging_dir}/linux/tallowick-loader.apparmor.in
                   ${package_build_dir}/tallowick-loader @ONLY)
    install(FILES ${package_build_dir}/tallowick-loader DESTINATION share/tallowick/apparmor)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
        ${packaging_dir}/linux/postinst ${packaging_dir}/linux/prerm ${packaging_dir}/linux/postrm)
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
    set(installed_programs tallowick loader.exe)
else()
    set(installed_programs tallowick)
endif()
find_program(STRIP_PROGRAM NAMES strip REQUIRED)
foreach(program ${installed_programs})
    install(CODE "execute_process(COMMAND \"${STRIP_PROGRAM}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/tallowick/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowick)
set(CPACK_PACKAGE_VERSION ${TALLOWICK_VERSION})
set(CPACK_PACKAGE_VENDOR Quornhal)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mod manager for games, with packs and a loader")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tallowick is a small, fast mod manager. Register a game once, keep any
number of named mod packs for it plus one set of global mods, look after
the mod files, and press Play: the loader starts the game with the global
mods and the pack laid over its folder, without copying a file into it.
Everything lives in plain folders and small INI files in the data
directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quornhal <tallowick@quornhal.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; Noto Sans is the interface font
# (without it the program falls back to a 13-pixel bitmap font). The others
# are welcome but not needed: Japanese text, opening folders and files, and
# the file dialog of the New Game window (the path can be typed instead).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils, zenity")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Stripped as Debian's own packages are: no symbols, no .comment or .note.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/dist)
include(CPack)
