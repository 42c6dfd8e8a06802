/*
 * Turns a raw RDRAM image into a scene of one frame. LoadRawImage reads the file and names the
 * scene after it; SceneFromRawImage checks size, start address and VI width, then packs the bytes
 * into one memory block at address 0. On failure the scene is left untouched and error says why,
 * with the path before it when a file was loaded.
 */
#include "replay/raw_image.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "replay/scene_text.h"

bool SceneFromRawImage(const std::vector<uint8_t>& image, uint32_t start, uint32_t viWidth, Scene* scene,
                       std::string* error) {
  char text[160];
  if (image.size() < 8 || image.size() > ReplayRdramSize || image.size() % 4) {
    std::snprintf(text, sizeof text, "expected an RDRAM image of 8 bytes to 8 MiB in whole words, found %zu bytes",
                  image.size());
    *error = text;
    return false;
  }
  // The size check above keeps the subtraction from wrapping. In an image of 0x1000 bytes the last
  // valid start is 0xFF8, which leaves 8 bytes to read.
  if (start % 8 || start > image.size() - 8) {
    std::snprintf(text, sizeof text,
                  "expected a start address from 0 to 0x%zX at a multiple of 8 (the image holds 0x%zX bytes), found 0x%X",
                  image.size() - 8, image.size(), start);
    *error = text;
    return false;
  }
  if (viWidth < 1 || viWidth > 4095) {
    *error = "expected a VI width of 1 to 4095, found " + std::to_string(viWidth);
    return false;
  }
  MemoryBlock block{0, std::vector<uint32_t>(image.size() / 4)};
  for (size_t i = 0; i < block.words.size(); ++i) {
    // The most significant byte comes first: 12 34 56 78 becomes 0x12345678 whatever the host's
    // byte order.
    block.words[i] = uint32_t{image[4 * i]} << 24 | uint32_t{image[4 * i + 1]} << 16 | uint32_t{image[4 * i + 2]} << 8 |
                     image[4 * i + 3];
  }
  scene->frames = {SceneFrame{viWidth, start, {std::move(block)}, {}}};
  return true;
}

bool LoadRawImage(const std::string& path, uint32_t start, uint32_t viWidth, Scene* scene, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot be read";
    return false;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // Checked before the read, so that a huge file is not loaded only to be refused.
  if (size > static_cast<std::streamoff>(ReplayRdramSize)) {
    *error = path + ": expected an RDRAM image of at most 8 MiB, found " + std::to_string(size) + " bytes";
    return false;
  }
  file.seekg(0);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!SceneFromRawImage(image, start, viWidth, scene, error)) {
    *error = path + ": " + *error;
    return false;
  }
  scene->name = FileStem(path);
  return true;
}
