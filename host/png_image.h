// Frames as PNG files, through libpng.
#pragma once

#include <string>

#include "host/rgba_image.h"

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
bool ReadPng(const std::string& path, RgbaImage* image, std::string* error = nullptr);
