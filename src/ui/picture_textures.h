#pragma once
// Textures for decoded pictures (the installer wizard's): the views get
// ImGui only, so the shell, once its renderer exists, sets how a texture is
// made from RGBA pixels and freed. Null until then and in headless tests,
// where pictures are not shown.
struct PictureTextures {
    void* (*create)(const unsigned char* rgba, int width, int height) = nullptr;  // null on failure
    void (*destroy)(void* texture) = nullptr;
};

extern PictureTextures picture_textures;
