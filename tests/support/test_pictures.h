#pragma once
// Pictures made at test time with stb_image_write: never kept in the tree.
#include <string>

// A `width` x `height` picture in `format` ("png", "jpg" or "bmp"): red on
// its left half, black on the right, as the bytes of its file.
std::string test_picture(const std::string& format, int width, int height);
