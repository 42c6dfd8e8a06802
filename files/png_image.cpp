#include "files/png_image.h"

#include <png.h>

#include <algorithm>
#include <vector>

#include "files/output_file.h"

// Frames are written opaque, as RGB: what a frame leaves undrawn shows black,
// as on the console, whatever alpha the GL buffer holds.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
  std::vector<uint8_t> rgb(image.pixels.size() / 4 * 3);
  for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) std::copy_n(&image.pixels[i], 3, &rgb[o]);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  std::string failure;
  const bool written = WriteWholeFile(
      path, [&](std::FILE* stream) { return png_image_write_to_stdio(&png, stream, 0, rgb.data(), 0, nullptr) != 0; },
      &failure);
  if (!written && error) *error = failure;
  return written;
}

bool ReadPng(const std::string& path, RgbaImage* image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    if (error) *error = png.message;
    return false;
  }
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
