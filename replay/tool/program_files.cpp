#include "replay/tool/program_files.h"

#include <unistd.h>

#include <filesystem>

std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length <= 0 ? std::string() : std::string(path, static_cast<size_t>(length));
}

namespace {
// This program's folder, with its slash; empty if unknown.
std::string ProgramFolder() {
  const std::string self = ProgramPath();
  return self.substr(0, self.find_last_of('/') + 1);
}
}  // namespace

// Beside this program in the build tree; in the library folder, relative to
// this program's, where it is installed.
std::string DefaultPlugin() {
  constexpr char file[] = "vexto-opengl.so";
  const std::string folder = ProgramFolder();
  if (folder.empty()) return file;
  if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
  return folder + VEXTO_INSTALLED_PLUGIN_DIR "/" + file;
}

// Where the formats' documents are: the package's documents folder when
// installed, else the source's replay folder.
std::string DocumentsFolder() {
  const std::filesystem::path installed = ProgramFolder() + VEXTO_INSTALLED_DOC_DIR;
  if (std::filesystem::exists(installed / "SCENE_FORMAT.md")) return installed.lexically_normal().string();
  return VEXTO_SOURCE_REPLAY_DIR;
}
