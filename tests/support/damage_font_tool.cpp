// Writes a damaged copy of a font for the end-to-end tests:
//   damage_font SOURCE DAMAGE_NAME TARGET
// (names as in damaged_font.h; "list" as the only argument prints them).
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "support/damaged_font.h"

// Exits 0 after a write or the list, 2 for a wrong argument count, and 1 with a message for any
// read, write or name failure.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "list") {
        for (const FontDamage& damage : font_damages())
            std::printf("%s\n", damage.name.c_str());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: damage_font SOURCE DAMAGE_NAME TARGET | damage_font list\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A source that cannot be opened leaves `in` failed, and that is caught here before any
        // damage is applied.
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        // The first damage whose name matches is written; a name that matches none falls through
        // to the throw below.
        for (const FontDamage& damage : font_damages()) {
            if (damage.name != argv[2])
                continue;
            std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
            out << damage_font(bytes.str(), damage);
            // Closing first makes a failed final flush show in out's state before the check.
            out.close();
            if (!out)
                throw std::runtime_error(std::string("cannot write ") + argv[3]);
            return 0;
        }
        throw std::runtime_error(std::string("no damage named ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "damage_font: %s\n", e.what());
        return 1;
    }
}
