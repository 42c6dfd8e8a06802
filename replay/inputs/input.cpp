/*
 * Opens the input once and decides from its first bytes how the rest is read. LoadInput takes only
 * as many bytes as a capture's magic has, then passes a capture on to LoadCaptureFrom, names a
 * foreign format, or reads on to the scene limit and parses the text. A pipe cannot be rewound, so
 * the bytes already taken stay in contents and go along to whichever reader comes next.
 */
#include "replay/inputs/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "replay/inputs/input_file.h"
#include "replay/inputs/scene_text.h"

namespace {
// magic ends at the first zero byte of its literal, so a signature that contains one would be cut
// short.
struct Format {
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

// Reads on until contents holds limit bytes or the input ends.
bool ReadUpTo(int descriptor, size_t limit, std::string* contents) {
  char buffer[1 << 16];
  while (contents->size() < limit) {
    // Asks for no more than limit still allows, because bytes taken too many from a pipe would be
    // lost to the next reader.
    const ssize_t got = read(descriptor, buffer, std::min(sizeof buffer, limit - contents->size()));
    // A signal that arrives before any data is no failure; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // An early end counts as success, so the caller has to look at the size of contents.
    if (got == 0) return true;
    contents->append(buffer, static_cast<size_t>(got));
  }
  return true;
}
}  // namespace

// substr stops at the end of head, so a head shorter than a magic does not match it. LoadInput
// passes only sizeof CaptureMagic bytes, and a longer magic could not match there.
std::string ForeignFormat(std::string_view head) {
  for (const Format& format : ForeignFormats)
    if (head.substr(0, format.magic.size()) == format.magic) return format.name;
  return {};
}

bool LoadInput(const std::string& path, Scene* scene, Capture* capture, bool* isCapture,
               std::vector<std::string>* warnings, std::string* error) {
  const std::string file = path == "-" ? "/dev/stdin" : path;
  // dup gives standard input a descriptor of its own, so closing it later leaves STDIN_FILENO
  // open.
  const int descriptor = path == "-" ? dup(STDIN_FILENO) : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (!CheckInputDescriptor(descriptor, file, &status, error)) return false;
  // The first bytes tell what the input is; the rest of a capture is read
  // record by record, from a file or a pipe alike, and never held whole.
  std::string contents;
  if (!ReadUpTo(descriptor, sizeof CaptureMagic, &contents)) {
    *error = file + ": cannot be read: " + std::strerror(errno);
    close(descriptor);
    return false;
  }
  *isCapture = IsCapture(file, {contents.begin(), contents.end()});
  // The descriptor goes on still open and stands just behind the bytes that are passed with it.
  if (*isCapture) return LoadCaptureFrom(descriptor, {contents.begin(), contents.end()}, file, capture, error);
  if (const std::string format = ForeignFormat(contents); !format.empty()) {
    close(descriptor);
    *error = file + ": " + format + ", not a scene or a capture";
    return false;
  }
  // One byte above the limit is enough to tell a file that is too large from one of exactly the
  // limit. The limit counts the bytes contents already holds.
  const bool read = ReadUpTo(descriptor, MaxSceneFileSize + 1, &contents);
  close(descriptor);
  if (!read) {
    *error = file + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  if (contents.size() > MaxSceneFileSize) {
    *error = file + ": expected a scene file of at most 64 MiB, found " +
             (S_ISREG(status.st_mode) ? std::to_string(status.st_size) + " bytes" : std::string("more"));
    return false;
  }
  return ParseSceneText(contents, file, scene, error, GBI_LARGEST_RDRAM, warnings);
}
