// Writes a capture of the library's game-shaped frames, as the plugin records
// a live run, for the report's browser test and its measured opening:
// write_game_capture PLUGIN PATH [FRAMES] (3 frames unless told).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/playback/replay.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
  const unsigned frames = argc == 4 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 3;
  if ((argc != 3 && argc != 4) || frames == 0) {
    std::fputs("usage: write_game_capture PLUGIN PATH [FRAMES]\n", stderr);
    return 2;
  }
  setenv("VEXTO_CAPTURE", argv[2], 1);
  std::string error;
  if (ReplayScene(GameFrameScene(frames), argv[1], ReplayHooks{}, &error) != ReplayResult::Done) {
    std::fprintf(stderr, "write_game_capture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
