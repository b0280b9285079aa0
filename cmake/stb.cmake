# stb_image, for the installer's pictures, as one target: tallowick_stb (an
# INTERFACE library; include <stb_image.h>). Debian's libstb-dev headers
# serve both builds: only their own folder is added, never the system's
# include folder, so that the Windows build sees none of the system headers.
find_path(STB_IMAGE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT STB_IMAGE_DIR)
    message(FATAL_ERROR "stb_image.h not found: install libstb-dev (scripts/setup.sh does)")
endif()
add_library(tallowick_stb INTERFACE)
target_include_directories(tallowick_stb SYSTEM INTERFACE ${STB_IMAGE_DIR})
