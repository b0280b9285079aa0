#pragma once
// An installer's pictures (PNG, JPEG, BMP) decoded from their bytes with
// stb_image into RGBA pixels, made no larger than the wizard shows them.
#include <string>
#include <vector>

// Pictures larger than this on either side are refused unread.
constexpr int max_picture_side = 8192;

// Decodes `bytes`, then shrinks the picture (keeping its shape) so that
// neither side exceeds `most_side`. False with stb_image's reason in `error`.
bool decode_picture(const std::string& bytes, int most_side, std::vector<unsigned char>& rgba, int& width,
                    int& height, std::string& error);
