/*
 * Builds picture files in memory for the tests: test_picture fills an RGB buffer and hands it to
 * one of stb_image_write's to-function encoders, which pass each encoded chunk to append_bytes to
 * collect in a std::string.
 */
#include "support/test_pictures.h"

#include <vector>

// stb_image_write's JPEG encoder shifts negative values left: this file is
// built without the undefined-behaviour checks (tests/CMakeLists.txt).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string test_picture(const std::string& format, int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 0);
    // Only byte 0 (red) of each 3-byte pixel is set, and only in columns below width / 2: a
    // 5-pixel-wide picture gets red in columns 0 and 1, so its middle column stays black.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            rgb[(static_cast<size_t>(y) * width + x) * 3] = 255;
    std::string bytes;
    if (format == "png")
        stbi_write_png_to_func(append_bytes, &bytes, width, height, 3, rgb.data(), width * 3);
    else if (format == "jpg")
        stbi_write_jpg_to_func(append_bytes, &bytes, width, height, 3, rgb.data(), 95);
    else
        stbi_write_bmp_to_func(append_bytes, &bytes, width, height, 3, rgb.data());
    return bytes;
}
