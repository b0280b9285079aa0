// The installer's pictures: PNG, JPEG and BMP written here with
// stb_image_write, decoded and shrunk to fit; broken and oversized ones refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_picture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A `width` x `height` picture, red on the left half, in `format`.
std::string picture(const std::string& format, int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 0);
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

class PictureFormat : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureFormat, decodes_and_shrinks_to_fit_keeping_the_shape)
{
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(decode_picture(picture(GetParam(), 200, 100), 50, rgba, width, height, error)) << error;
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 25);
    ASSERT_EQ(rgba.size(), 50u * 25u * 4u);
    EXPECT_GT(rgba[0], 200);                     // red on the left
    EXPECT_LT(rgba[(25 * 50 - 1) * 4], 60);      // not on the right
    EXPECT_EQ(rgba[3], 255);                     // opaque

    ASSERT_TRUE(decode_picture(picture(GetParam(), 20, 10), 50, rgba, width, height, error)) << error;
    EXPECT_EQ(width, 20);  // a small one keeps its size
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormat, ::testing::Values("png", "jpg", "bmp"));

TEST(Picture, refuses_broken_and_oversized_ones)
{
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    std::string error;
    EXPECT_FALSE(decode_picture("not a picture at all", 50, rgba, width, height, error));
    EXPECT_FALSE(error.empty());
    const std::string png = picture("png", 40, 40);
    EXPECT_FALSE(decode_picture(png.substr(0, png.size() / 2), 50, rgba, width, height, error));
    EXPECT_FALSE(decode_picture(picture("png", max_picture_side + 1, 1), 50, rgba, width, height, error));
    EXPECT_EQ(error, "the picture is too large");
}

}  // namespace
