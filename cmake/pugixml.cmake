# pugixml, for reading installer scripts, as one target: tallowick_pugixml
# (an INTERFACE library; link it and include <pugixml.hpp>).
#
# Linux: Debian's libpugixml-dev, through its CMake package.
# Windows: the static pugixml scripts/windows.sh builds from Debian's
# sources, given as PUGIXML_INCLUDE_DIR and PUGIXML_LIBRARY.
set(PUGIXML_INCLUDE_DIR "" CACHE PATH "pugixml's headers (the Windows build)")
set(PUGIXML_LIBRARY "" CACHE FILEPATH "pugixml's static library (the Windows build)")

add_library(tallowick_pugixml INTERFACE)
if(PUGIXML_LIBRARY)
    target_include_directories(tallowick_pugixml SYSTEM INTERFACE ${PUGIXML_INCLUDE_DIR})
    target_link_libraries(tallowick_pugixml INTERFACE ${PUGIXML_LIBRARY})
else()
    find_package(pugixml REQUIRED CONFIG)
    target_link_libraries(tallowick_pugixml INTERFACE pugixml::pugixml)
endif()
