// A tiny Windows program for the loader's Wine test: prints the contents of
// "settings.ini" in its working directory (a file a mod overrides), writes
// "saved.txt" there, and ends with status 7.
#include <cstdio>

int main()
{
    std::FILE* in = std::fopen("settings.ini", "rb");
    if (in == nullptr) {
        std::puts("settings.ini=-");
    } else {
        char text[256] = {};
        size_t length = std::fread(text, 1, sizeof text - 1, in);
        std::fclose(in);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            text[--length] = '\0';
        std::printf("settings.ini=%s\n", text);
    }
    std::FILE* out = std::fopen("saved.txt", "wb");
    if (out != nullptr) {
        std::fputs("saved by the game\n", out);
        std::fclose(out);
    }
    std::fflush(stdout);
    return 7;
}
