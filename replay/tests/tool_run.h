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

#include "files/png_image.h"

// A scene of two frames, red then green, for the tests of what the tool writes.
inline constexpr char TwoFrames[] = R"(
vi-width 320
start main
dl main at 0x1000
  G_SETSCISSOR 0 0 320 240
  G_DL G_DL_PUSH color
  G_FILLRECT 0 0 319 239
  G_ENDDL
dl color at 0x2000
  G_SETFILLCOLOR 31 0 0 1
  G_ENDDL
frame
frame
dl at color
  G_SETFILLCOLOR 0 31 0 1
  G_ENDDL
)";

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
