/*
 * Converts between RGBA frames in memory and PNG files with libpng's simplified API; both
 * functions return false on failure and pass on libpng's message if the caller gave a string.
 */
#include "host/png_image.h"

#include <png.h>


bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
    if (error) *error = png.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbaImage* image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    if (error) *error = png.message;
    return false;
  }
  // Set before the size is computed, as PNG_IMAGE_SIZE depends on it: 640 x 480 in RGBA takes
  // 1,228,800 bytes.
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  image->pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
    if (error) *error = png.message;
    return false;
  }
  return true;
}
