/*
 * Keeps outputs from replacing what the run reads. AddReadFile records each existing regular
 * file's device and inode, and FileAt compares an output's path with them; stat follows links, so
 * the target counts, not the name. Outputs must be checked after every file to protect has been
 * added.
 */
#include "replay/tool/read_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "replay/tool/program_files.h"

namespace {
const ReadFile* FileAt(const ReadFiles& files, const std::string& path) {
  struct stat status;
  // With nothing at the path yet, there is nothing to write over.
  if (stat(path.c_str(), &status) != 0) return nullptr;
  for (const ReadFile& file : files) {
    if (file.device == status.st_dev && file.inode == status.st_ino) return &file;
  }
  return nullptr;
}
}  // namespace

void AddReadFile(ReadFiles* files, const std::string& what, const std::string& path) {
  struct stat status;
  // Standard input redirected from a file is known through its descriptor, as it has no path here.
  if (path == "-" ? fstat(STDIN_FILENO, &status) != 0 : stat(path.c_str(), &status) != 0) return;
  // A pipe or a terminal cannot be written over.
  if (!S_ISREG(status.st_mode)) return;
  files->push_back({what, path == "-" ? "on standard input" : path, status.st_dev, status.st_ino});
}

ReadFiles FilesRead(const Options& options) {
  ReadFiles files;
  AddReadFile(&files, "the input", options.raw.empty() ? options.input : options.raw);
  AddReadFile(&files, "the plugin", options.plugin.empty() ? DefaultPlugin() : options.plugin);
  if (!options.debug.against.empty()) AddReadFile(&files, "the plugin", options.debug.against);
  // The tool runs itself again for --against, and a user runs it again.
  if (const std::string self = ProgramPath(); !self.empty()) AddReadFile(&files, "the running program", self);
  return files;
}

std::string OverwriteOf(const ReadFiles& files, const std::string& what, const std::string& path) {
  const ReadFile* file = FileAt(files, path);
  if (!file) return {};
  // The note appears where the two spellings differ.
  return what + " " + path + " would write over " + file->what + " " + file->path +
         (file->path == path ? "" : ", the same file") + ": nothing was written";
}

std::string OverwriteAmong(const ReadFiles& files, const std::string& what, const std::string& folder,
                           const std::function<bool(const std::string& name)>& matches) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> paths;
  if (matches) {
    // An empty folder is the current one, and its names are kept bare so the message shows paths
    // as the output spells them. A missing or unreadable folder ends the loop with what was found.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end; it.increment(error)) {
      const fs::path name = it->path().filename();
      if (matches(name.string())) paths.push_back(folder.empty() ? name : it->path());
    }
  } else {
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      paths.push_back(it->path());
    }
  }
  for (const fs::path& path : paths) {
    if (std::string clash = OverwriteOf(files, what, path.string()); !clash.empty()) return clash;
  }
  return {};
}
