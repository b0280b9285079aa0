// The installer's pictures: PNG, JPEG and BMP made at test time, decoded and shrunk to fit; broken and oversized ones refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_picture.h"

#include "support/test_pictures.h"

namespace {

std::string picture(const std::string& format, int width, int height)
{
    return test_picture(format, width, height);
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
