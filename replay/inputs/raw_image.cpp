/*
 * Turns a memory image into a scene of one frame and warns when its byte order looks wrong.
 * LoadRawImage reads the file, lets SceneFromRawImage check and convert it, and only then calls
 * SwappedImageWarning. That order matters, because the warning indexes the image at start and
 * relies on the range checked before.
 */
#include "replay/inputs/raw_image.h"

#include <cstdio>

#include "replay/inputs/gbi_names.h"
#include "replay/inputs/input_file.h"
#include "replay/inputs/scene_text.h"

// Makes its checks before it touches the scene, so a refused image leaves the scene as it was.
bool SceneFromRawImage(const std::vector<uint8_t>& image, uint32_t start, uint32_t viWidth, Scene* scene,
                       std::string* error) {
  char text[160];
  if (image.size() < 8 || image.size() > GBI_LARGEST_RDRAM || image.size() % 4) {
    std::snprintf(text, sizeof text, "expected an RDRAM image of 8 bytes to 8 MiB in whole words, found %zu bytes",
                  image.size());
    *error = text;
    return false;
  }
  // One whole command of 8 bytes must fit at start: in an image of 0x100 bytes the last start is
  // 0xF8. The size check above keeps the subtraction from wrapping.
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
    // The bytes 12 34 56 78 become 0x12345678. Each byte is widened to uint32_t first, since a
    // shift by 24 on a promoted int could reach the sign bit.
    block.words[i] = uint32_t{image[4 * i]} << 24 | uint32_t{image[4 * i + 1]} << 16 | uint32_t{image[4 * i + 2]} << 8 |
                     image[4 * i + 3];
  }
  scene->frames = {SceneFrame{viWidth, start, {std::move(block)}, {}}};
  return true;
}

// A word-swapped image (each 32-bit word's bytes reversed, as emulators keep
// RDRAM) shows no command at the start in the console's order but one in the
// swapped order, and more commands that way among the first few.
std::string SwappedImageWarning(const std::vector<uint8_t>& image, uint32_t start) {
  constexpr uint32_t Looked = 8;
  // A zero byte, G_SPNOOP's, is as common in data as in lists: it tells nothing.
  auto name = [](uint8_t opcode) { return opcode ? std::string(NameOfValue(OpcodeNames(), opcode)) : std::string(); };
  uint32_t asGiven = 0, swapped = 0;
  for (uint32_t at = start; at + 8 <= image.size() && at < start + 8 * Looked; at += 8) {
    asGiven += !name(image[at]).empty();
    // Reversing a word puts its last byte first, so a swapped command has its opcode at offset 3.
    swapped += !name(image[at + 3]).empty();
  }
  // Warns only if the first word is a command swapped and not as given, and the swapped order also
  // finds more commands; a tie stays silent.
  if (!name(image[start]).empty() || name(image[start + 3]).empty() || swapped <= asGiven) return {};
  char words[64];
  std::snprintf(words, sizeof words, "0x%08X reads %02X%02X%02X%02X, no command, but %02X%02X%02X%02X", start,
                image[start], image[start + 1], image[start + 2], image[start + 3], image[start + 3], image[start + 2],
                image[start + 1], image[start]);
  return "the image looks byte-swapped within each 32-bit word, as an emulator keeps RDRAM: the word at " +
         std::string(words) + " (" + name(image[start + 3]) +
         ") the other way round; an image is expected in the console's big-endian order (objcopy -I binary -O "
         "binary --reverse-bytes=4 turns it)";
}

// A warning does not fail the load. When the load does fail, warning is left untouched.
bool LoadRawImage(const std::string& path, uint32_t start, uint32_t viWidth, Scene* scene, std::string* error,
                  std::string* warning) {
  std::string bytes;
  if (!ReadInputFile(path, GBI_LARGEST_RDRAM, "an RDRAM image of at most 8 MiB", &bytes, error)) return false;
  // char may be signed; as uint8_t, bytes from 0x80 up stay positive in the shifts.
  const std::vector<uint8_t> image(bytes.begin(), bytes.end());
  if (!SceneFromRawImage(image, start, viWidth, scene, error)) {
    *error = path + ": " + *error;
    return false;
  }
  const std::string swapped = SwappedImageWarning(image, start);
  *warning = swapped.empty() ? "" : path + ": " + swapped;
  scene->name = FileStem(path);
  return true;
}
