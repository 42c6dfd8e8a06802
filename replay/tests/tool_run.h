// The built vexto-replay run in a folder as a user runs it, for the tool's
// tests: its exit status and what it printed. VEXTO_REPLAY_PATH names it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/png_image.h"

struct ToolRun {
  int status;
  std::string out, err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// setup runs in the tool's shell first (limits, traps).
inline ToolRun RunTool(const std::filesystem::path& dir, const std::string& arguments, const std::string& setup = "") {
  const std::string command = "cd '" + dir.string() + "' && (" + setup + " exec '" VEXTO_REPLAY_PATH "' " + arguments +
                              ") >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out.txt"), ReadFile(dir / "err.txt")};
}

inline RgbaImage ReadImage(const std::filesystem::path& path) {
  RgbaImage image;
  std::string error;
  EXPECT_TRUE(ReadPng(path.string(), &image, &error)) << path << ": " << error;
  return image;
}
