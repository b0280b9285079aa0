/*
 * Turns a picture's bytes into RGBA pixels no larger than `most_side` on either side. The header
 * is read first with stbi_info_from_memory, so an oversized picture is refused before any pixels
 * are decoded. The picture is then decoded to four channels and shrunk by nearest-pixel sampling
 * into the caller's buffer. The outputs are cleared at the start, so after a failure `rgba` is
 * empty and both sides are zero.
 */
#include "install/install_picture.h"

#include <algorithm>
#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

bool decode_picture(const std::string& bytes, int most_side, std::vector<unsigned char>& rgba, int& width,
                    int& height, std::string& error)
{
    rgba.clear();
    width = height = 0;
    // stb_image takes the length as an int, so anything longer than INT_MAX is refused here.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "no picture";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > max_picture_side || h > max_picture_side) {
        error = "the picture is too large";
        return false;
    }
    // Asking for 4 channels gives RGBA whatever the file holds; `channels` still receives the
    // file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (pixels == nullptr) {
        error = stbi_failure_reason();
        return false;
    }
    // Nearest pixels: the wizard shows the picture at most this large.
    const double scale = std::min(1.0, static_cast<double>(most_side) / std::max(w, h));
    // With w=1000, h=500 and most_side=256, scale is 0.256, giving 256 by 128; the max with 1
    // keeps a very thin picture at least one pixel wide.
    width = std::max(1, static_cast<int>(w * scale));
    height = std::max(1, static_cast<int>(h * scale));
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Each target row reads the source row y/scale: row 10 reads 10/0.256 = 39.06, so row 39,
        // clamped to the last row.
        const int from_y = std::min(h - 1, static_cast<int>(y / scale));
        for (int x = 0; x < width; ++x) {
            const int from_x = std::min(w - 1, static_cast<int>(x / scale));
            std::copy_n(pixels + (static_cast<size_t>(from_y) * w + from_x) * 4, 4,
                        rgba.data() + (static_cast<size_t>(y) * width + x) * 4);
        }
    }
    // The decoded pixels are freed only once every one of them has been copied.
    stbi_image_free(pixels);
    return true;
}
