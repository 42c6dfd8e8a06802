// What a player may turn on, in the real emulator on Mesa: multisampling
// smooths the cube ROM's edges and leaves the middle of each face its
// colour; the frame counter, when screenshots are to show it, stands in the
// bar beside the picture and changes nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/png_image.h"
#include "test_rom/cube.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

std::vector<RgbaImage> Screenshots(const std::string& run) {
  const std::string folder = std::string(VEXTO_EMULATOR_RUNS) + "/emulator-" + run + "/screenshots";
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<RgbaImage> shots;
  for (const std::string& path : paths) {
    RgbaImage image;
    std::string error;
    if (!ReadPng(path, &image, &error)) ADD_FAILURE() << path << ": " << error;
    shots.push_back(std::move(image));
  }
  return shots;
}

Rgb At(const RgbaImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// The one screenshot of a cube run, 640 x 480; null after a failure.
const RgbaImage* CubeShot(const std::string& run) {
  static std::vector<RgbaImage> shots[2];
  std::vector<RgbaImage>& kept = shots[run == "cube-4-samples"];
  if (kept.empty()) kept = Screenshots(run);
  if (kept.size() != 1 || kept[0].width != 640 || kept[0].height != 480) {
    ADD_FAILURE() << run << ": expected one screenshot of 640 x 480";
    return nullptr;
  }
  return &kept[0];
}

// Where the middle of a face lands in the window, y downward, and whether it
// faces the viewer: its centre and normal through the cube's turn (a point a
// row vector), the view's projection (x / 128, y / 64, larger z nearer) and
// viewport, at 2 window pixels a screen pixel.
struct FaceMiddle {
  int x, y;
  bool facing;
};

FaceMiddle Middle(int face) {
  double eye[3] = {};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      eye[column] += CubeNormals[face][row] / 127.0 * CubeTurn[4 * row + column] / 65536.0;
    }
  }
  const double half = CUBE_HALF, centreX = VIEW_CX, centreY = VIEW_CY;
  return {static_cast<int>(2 * (centreX + half * eye[0])), static_cast<int>(2 * (centreY - half * eye[1])), eye[2] > 0};
}

// Without samples every pixel is the background or one face's colour; with
// 4, the pixels along the edges take blends of the colours that meet there,
// and nowhere else does a colour change.
TEST(Mupen64plusPictureOptions, FourSamplesBlendTheCubesEdgesAndKeepEachFacesMiddle) {
  const RgbaImage* plain = CubeShot("cube-0-samples");
  const RgbaImage* smooth = CubeShot("cube-4-samples");
  ASSERT_TRUE(plain && smooth);
  std::set<Rgb> faceColors;
  int facing = 0;
  for (int face = 0; face < 6; ++face) {
    const FaceMiddle middle = Middle(face);
    if (!middle.facing) continue;
    ++facing;
    const Rgb color = At(*plain, middle.x, middle.y);
    faceColors.insert(color);
    for (int dy = -8; dy <= 8; ++dy) {
      for (int dx = -8; dx <= 8; ++dx) {
        EXPECT_EQ(At(*plain, middle.x + dx, middle.y + dy), color) << "face " << face;
        EXPECT_EQ(At(*smooth, middle.x + dx, middle.y + dy), color) << "face " << face;
      }
    }
  }
  const Rgb background = At(*plain, 0, 0);
  ASSERT_EQ(facing, 3);
  ASSERT_EQ(faceColors.size(), 3u);
  ASSERT_FALSE(faceColors.count(background));
  std::set<Rgb> plainColors = faceColors;
  plainColors.insert(background);

  int plainOthers = 0, blended = 0, blendedAwayFromEdges = 0;
  for (int y = 2; y < 478; ++y) {
    for (int x = 2; x < 638; ++x) {
      plainOthers += !plainColors.count(At(*plain, x, y));
      if (plainColors.count(At(*smooth, x, y))) continue;
      ++blended;
      // An edge of the plain picture passes within two pixels.
      std::set<Rgb> near;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) near.insert(At(*plain, x + dx, y + dy));
      }
      blendedAwayFromEdges += near.size() < 2;
    }
  }
  EXPECT_EQ(plainOthers, 0);
  EXPECT_GT(blended, 300);
  EXPECT_EQ(blendedAwayFromEdges, 0);
}

// The counter stands in the lower-left corner of the bar beside the picture,
// text on black, in every screenshot; every other pixel is the screenshot of
// the run without it.
TEST(Mupen64plusPictureOptions, TheCounterShowsInScreenshotsOnlyInItsCornerOfTheBar) {
  const std::vector<RgbaImage> counted = Screenshots("1920x1080-counter-in-screenshots");
  const std::vector<RgbaImage> plain = Screenshots("1920x1080");
  ASSERT_EQ(counted.size(), plain.size());
  ASSERT_FALSE(counted.empty());
  const Rgb text{255, 255, 128}, black{0, 0, 0};
  // The bar is 240 pixels wide; the counter's block at most 172 x 108.
  const int cornerWidth = 240, cornerTop = 1080 - 120;
  for (size_t i = 0; i < counted.size(); ++i) {
    SCOPED_TRACE("screenshot " + std::to_string(i));
    ASSERT_EQ(counted[i].width, 1920u);
    ASSERT_EQ(plain[i].width, 1920u);
    int lit = 0, other = 0, differing = 0;
    for (int y = 0; y < 1080; ++y) {
      for (int x = 0; x < 1920; ++x) {
        const Rgb pixel = At(counted[i], x, y);
        if (x < cornerWidth && y >= cornerTop) {
          lit += pixel == text;
          other += pixel != text && pixel != black;
        } else {
          differing += pixel != At(plain[i], x, y);
        }
      }
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
