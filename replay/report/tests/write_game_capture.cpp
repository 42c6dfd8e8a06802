// Writes a capture of the library's game-shaped frames, as the plugin records
// a live run, for the report's browser test: write_game_capture PLUGIN PATH.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/playback/replay.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: write_game_capture PLUGIN PATH\n", stderr);
    return 2;
  }
  setenv("VEXTO_CAPTURE", argv[2], 1);
  std::string error;
  if (ReplayScene(GameFrameScene(3), argv[1], ReplayHooks{}, &error) != ReplayResult::Done) {
    std::fprintf(stderr, "write_game_capture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
