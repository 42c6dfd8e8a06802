/*
 * Reads the whole input into memory, then picks a parser by its first bytes. The capture test
 * comes first, the table of foreign formats second, and what is left is parsed as scene text. At
 * most one of scene and capture is filled.
 */
#include "replay/inputs/input.h"

#include "replay/inputs/input_file.h"
#include "replay/inputs/scene_text.h"

namespace {
struct Format {
  // Built from a literal, so it ends at the first zero byte: a signature with a zero inside would
  // be cut short.
  std::string_view magic;
  const char* name;
};

// Files a user may give by mistake: pictures, archives, programs, ROMs.
constexpr Format ForeignFormats[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"PK\x03\x04", "a ZIP archive"},
    {"\x1F\x8B", "a gzip file"},
    {"\x7F" "ELF", "a program or library (ELF)"},
    {"\x80\x37\x12\x40", "a Nintendo 64 ROM (.z64), which the emulator runs"},
    {"\x37\x80\x40\x12", "a Nintendo 64 ROM (.v64), which the emulator runs"},
    {"\x40\x12\x37\x80", "a Nintendo 64 ROM (.n64), which the emulator runs"},
};
}  // namespace

std::string ForeignFormat(std::string_view head) {
  for (const Format& format : ForeignFormats)
    if (head.substr(0, format.magic.size()) == format.magic) return format.name;
  return {};
}

bool LoadInput(const std::string& path, Scene* scene, Capture* capture, bool* isCapture,
               std::vector<std::string>* warnings, std::string* error) {
  const std::string file = path == "-" ? "/dev/stdin" : path;
  std::string contents;
  // The kind is unknown until the bytes are read, so the larger limit applies here and the scene
  // limit further down.
  if (!ReadInputFile(file, MaxCaptureFileSize, "a scene file or a capture of at most 4 GiB", &contents, error))
    return false;
  // A foreign signature longer than this head could never match.
  const std::string_view head = std::string_view(contents).substr(0, sizeof CaptureMagic);
  *isCapture = IsCapture(file, {head.begin(), head.end()});
  if (*isCapture) {
    capture->name = FileStem(file);
    ParseCapture({contents.begin(), contents.end()}, file, capture);
    return true;
  }
  if (const std::string format = ForeignFormat(head); !format.empty()) {
    *error = file + ": " + format + ", not a scene or a capture";
    return false;
  }
  if (contents.size() > MaxSceneFileSize) {
    *error = file + ": expected a scene file of at most 64 MiB, found " + std::to_string(contents.size()) + " bytes";
    return false;
  }
  return ParseSceneText(contents, file, scene, error, ReplayRdramSize, warnings);
}
