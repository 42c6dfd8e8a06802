#include "files/png_image.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

namespace {
// Why the file at hand is no picture to read, in the words of what it is: a
// folder, an empty file, or a file whose first bytes are not PNG's.
std::string NotAPicture(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) return "a folder, not a PNG picture";
  uint8_t head[8];
  const size_t read = std::fread(head, 1, sizeof head, file);
  if (read == 0 && std::ferror(file)) return std::strerror(errno);
  if (read == 0) return "an empty file, not a PNG picture";
  if (read == sizeof head && png_sig_cmp(head, 0, sizeof head) == 0) return {};
  std::string text = "not a PNG picture: the file starts with";
  for (size_t i = 0; i < read; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", head[i]);
    text += byte;
  }
  return text + (read < sizeof head ? " and ends there" : "");
}
}  // namespace

bool ReadPng(const std::string& path, RgbaImage* image, std::string* error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (std::string why = NotAPicture(file.get()); !why.empty()) {
    if (error) *error = why;
    return false;
  }
  std::rewind(file.get());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file.get())) {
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
