// The files vexto-replay reads (its input, the references, the plugins),
// each known by its device and inode, so that no output is one of them
// however its path is spelt: another spelling, a symbolic link, a hard link.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "replay/tool/options.h"

struct ReadFile {
  std::string what;  // "the input", "the reference", "the plugin"
  std::string path;  // as the user gave it
  dev_t device;
  ino_t inode;
};
using ReadFiles = std::vector<ReadFile>;

// Adds the file at path when there is one; "-" is standard input.
void AddReadFile(ReadFiles* files, const std::string& what, const std::string& path);

// The input and the plugins the options name (or the default plugin), and
// the running program.
ReadFiles FilesRead(const Options& options);

// "the output a.png would write over the input a.vxcap: ..." when the file
// at path is one of files; empty otherwise.
std::string OverwriteOf(const ReadFiles& files, const std::string& what, const std::string& path);

// The same for each file in folder whose name matches, or, with no
// matches, each file anywhere under folder.
std::string OverwriteAmong(const ReadFiles& files, const std::string& what, const std::string& folder,
                           const std::function<bool(const std::string& name)>& matches);
