/*
 * Defines the single program-wide picture_textures record; its create and destroy pointers start
 * null.
 */
#include "ui/picture_textures.h"

PictureTextures picture_textures;
