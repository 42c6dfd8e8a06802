// Frames as PNG files, through libpng. A picture is written whole or not at
// all (files/output_file.h), without alpha.
#pragma once

#include <string>

#include "files/rgba_image.h"

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
bool ReadPng(const std::string& path, RgbaImage* image, std::string* error = nullptr);
