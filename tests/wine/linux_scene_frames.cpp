// Draws every library scene with the Linux plugin through the bundled host and
// writes each frame raw, 640 x 480 RGBA top row first, as
// DIRECTORY/<scene>.<frame>.rgba, in DIRECTORY emptied first: the Windows tests
// compare their frames with these.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PLUGIN DIRECTORY\n", argv[0]);
    return 2;
  }
  BundledHost host;
  if (!host.Load(argv[1])) {
    std::fprintf(stderr, "%s\n", host.Error().c_str());
    return 1;
  }
  std::filesystem::remove_all(argv[2]);
  std::filesystem::create_directories(argv[2]);
  host.StartGame();
  for (const Scene& scene : LibraryScenes()) {
    const std::vector<RgbaImage> frames = RunScene(host, scene);
    for (size_t f = 0; f < frames.size(); ++f) {
      const std::string path = std::string(argv[2]) + "/" + scene.name + "." + std::to_string(f) + ".rgba";
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(frames[f].pixels.data()),
                static_cast<std::streamsize>(frames[f].pixels.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  host.CloseGame();
  return 0;
}
