// What each screenshot of the test ROM must show, worked out from the scenes
// the ROM draws: rectangles mapped to window pixels, quads through the
// projection and viewport, depth resolved by distance, lit colours from the
// lights, all by this test's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/png_image.h"
#include "test_rom/scenes.h"

namespace {

constexpr int WindowWidth = 640;
constexpr int WindowHeight = 480;

struct Rgb {
  int r, g, b;
};

std::string Describe(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

int Channel(double intensity) { return static_cast<int>(std::lround(std::clamp(intensity, 0.0, 1.0) * 255.0)); }
Rgb FillColor(const SceneRect& rect) { return {Channel(rect.r / 31.0), Channel(rect.g / 31.0), Channel(rect.b / 31.0)}; }
Rgb ByteColor(const uint8_t c[3]) { return {c[0], c[1], c[2]}; }

// The frames the screenshots were taken at, in order, as the ROM's schedule
// gave them to the run.
std::vector<int> ShotFrames() {
  std::vector<int> frames;
  const std::string list = VEXTO_SHOT_FRAMES;
  for (size_t begin = 0; begin < list.size();) {
    const size_t end = std::min(list.find(',', begin), list.size());
    frames.push_back(std::stoi(list.substr(begin, end - begin)));
    begin = end + 1;
  }
  return frames;
}

// Each scene's screenshots in the order taken, from the frame each was taken at.
const std::vector<std::vector<RgbaImage>>& ScreenshotsByScene() {
  static const std::vector<std::vector<RgbaImage>> shots = [] {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(VEXTO_SCREENSHOTS)) {
      if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    const std::vector<int> frames = ShotFrames();
    std::vector<std::vector<RgbaImage>> byScene(SCENE_COUNT);
    if (paths.size() != frames.size()) {
      ADD_FAILURE() << "expected " << frames.size() << " screenshots, found " << paths.size();
      return byScene;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
      RgbaImage image;
      std::string error;
      if (!ReadPng(paths[i], &image, &error)) ADD_FAILURE() << paths[i] << ": " << error;
      byScene[SCENE_AT_FRAME(frames[i])].push_back(std::move(image));
    }
    return byScene;
  }();
  return shots;
}

const RgbaImage* Screenshot(int scene) {
  const std::vector<RgbaImage>& shots = ScreenshotsByScene()[scene];
  if (shots.empty()) {
    ADD_FAILURE() << "no screenshot of scene " << scene;
    return nullptr;
  }
  const RgbaImage& shot = shots[0];
  if (shot.width != WindowWidth || shot.height != WindowHeight) {
    ADD_FAILURE() << "screenshot is " << shot.width << " x " << shot.height;
    return nullptr;
  }
  return &shot;
}

Rgb PixelAt(const RgbaImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// A region of window pixels, x0 <= x < x1 and y0 <= y < y1, y downward.
struct Region {
  double x0, y0, x1, y1;
  Rgb color;
};

double ScreenScale(int scene) { return static_cast<double>(WindowWidth) / SceneViWidth[scene]; }

// A fill rectangle covers its lower-right pixel.
Region RectRegion(int scene, const SceneRect& rect) {
  const double s = ScreenScale(scene);
  return {s * rect.ulx, s * rect.uly, s * (rect.lrx + 1), s * (rect.lry + 1), FillColor(rect)};
}

Region Intersect(Region a, const Region& b) {
  a.x0 = std::max(a.x0, b.x0);
  a.y0 = std::max(a.y0, b.y0);
  a.x1 = std::min(a.x1, b.x1);
  a.y1 = std::min(a.y1, b.y1);
  return a;
}

// Model units to window pixels through the 3D scenes' projection (a scale
// per axis, in 16.16 fixed point) and viewport.
struct WindowPoint {
  double x, y;
};

WindowPoint Project(int scene, double x, double y) {
  const double s = ScreenScale(scene);
  const double ndcX = x * ViewProjection[0] / 65536.0;
  const double ndcY = y * ViewProjection[5] / 65536.0;
  return {s * (int{VIEW_CX} + ndcX * int{VIEW_HX}), s * (int{VIEW_CY} - ndcY * int{VIEW_HY})};
}

Region ViewportRegion(int scene, const Rgb& color) {
  const double s = ScreenScale(scene);
  return {s * (VIEW_CX - VIEW_HX), s * (VIEW_CY - VIEW_HY), s * (VIEW_CX + VIEW_HX), s * (VIEW_CY + VIEW_HY), color};
}

// An axis-aligned quad, clipped to the viewport.
Region QuadRegion(int scene, double x0, double y0, double x1, double y1, const Rgb& color) {
  const WindowPoint a = Project(scene, x0, y1), b = Project(scene, x1, y0);
  return Intersect({a.x, a.y, b.x, b.y, color}, ViewportRegion(scene, color));
}

// Within a pixel and a half of an edge a pixel may fall either way: the fill
// rectangles go through a 639-wide orthographic mapping.
bool NearEdge(const Region& r, double x, double y) {
  constexpr double band = 1.5;
  const bool inY = y > r.y0 - band && y < r.y1 + band;
  const bool inX = x > r.x0 - band && x < r.x1 + band;
  return (inY && (std::abs(x - r.x0) < band || std::abs(x - r.x1) < band)) ||
         (inX && (std::abs(y - r.y0) < band || std::abs(y - r.y1) < band));
}

// Every pixel shows the last region painted over it, or the background; the
// ignored region is left out.
void ExpectPainted(const RgbaImage& image, const Rgb& background, const std::vector<Region>& regions, int tolerance,
                   std::optional<Region> ignored = std::nullopt) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < WindowHeight; ++y) {
    for (int x = 0; x < WindowWidth; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (ignored && cx >= ignored->x0 && cx < ignored->x1 && cy >= ignored->y0 && cy < ignored->y1) continue;
      Rgb expected = background;
      bool edge = false;
      for (const Region& r : regions) {
        edge = edge || NearEdge(r, cx, cy);
        if (cx >= r.x0 && cx < r.x1 && cy >= r.y0 && cy < r.y1) expected = r.color;
      }
      if (edge) continue;
      const Rgb actual = PixelAt(image, x, y);
      if (!Near(actual, expected, tolerance)) {
        if (wrong++ == 0) {
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Describe(actual) + ", expected " +
                  Describe(expected);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels off; the first: " << first;
}

void ExpectPixel(const RgbaImage& image, WindowPoint p, const Rgb& expected, int tolerance, const char* what) {
  const Rgb actual = PixelAt(image, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_TRUE(Near(actual, expected, tolerance))
      << what << " at (" << p.x << ", " << p.y << ") is " << Describe(actual) << ", expected " << Describe(expected);
}

// Ambient light plus, for each directional light, its colour times the
// cosine between the unit normal and the unit direction, if positive.
Rgb LitColor(const int8_t normal[3], const SceneLight* lights, int directional) {
  const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  const double n[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
  const SceneLight& ambient = lights[directional];
  double c[3] = {ambient.r / 255.0, ambient.g / 255.0, ambient.b / 255.0};
  for (int i = 0; i < directional; ++i) {
    const SceneLight& l = lights[i];
    const double dl = std::sqrt(l.dx * l.dx + l.dy * l.dy + l.dz * l.dz);
    const double cosine = std::max(0.0, (n[0] * l.dx + n[1] * l.dy + n[2] * l.dz) / dl);
    c[0] += cosine * l.r / 255.0;
    c[1] += cosine * l.g / 255.0;
    c[2] += cosine * l.b / 255.0;
  }
  return {Channel(c[0]), Channel(c[1]), Channel(c[2])};
}

// A person watching sees each scene held for its time, not a strobe: every
// screenshot of a scene, taken frames apart, is the same picture.
TEST(Mupen64plusScreenshots, EachSceneHoldsTheScreenForItsTime) {
  for (int scene = 0; scene < SCENE_COUNT; ++scene) {
    const std::vector<RgbaImage>& shots = ScreenshotsByScene()[scene];
    ASSERT_GE(shots.size(), 2u) << "scene " << scene;
    for (const RgbaImage& later : shots) EXPECT_TRUE(later.pixels == shots[0].pixels) << "scene " << scene;
  }
}

TEST(Mupen64plusScreenshots, FillRectanglesCoverTheirPixelsClippedToTheScissorBox) {
  const RgbaImage* shot = Screenshot(SCENE_RECTANGLES);
  ASSERT_TRUE(shot);
  const double s = ScreenScale(SCENE_RECTANGLES);
  const Region scissor{s * RectScissorBox[0], s * RectScissorBox[1], s * RectScissorBox[2], s * RectScissorBox[3], {}};
  ExpectPainted(*shot, FillColor(SceneBackground[SCENE_RECTANGLES]),
                {RectRegion(SCENE_RECTANGLES, RectOpen), Intersect(RectRegion(SCENE_RECTANGLES, RectClipped), scissor)},
                1);
}

TEST(Mupen64plusScreenshots, ASecondVideoWidthMapsScreenPixelsAnew) {
  const RgbaImage* shot = Screenshot(SCENE_WIDE);
  ASSERT_TRUE(shot);
  ExpectPainted(*shot, FillColor(SceneBackground[SCENE_WIDE]),
                {RectRegion(SCENE_WIDE, WideRects[0]), RectRegion(SCENE_WIDE, WideRects[1])}, 1);
}

// The quads are painted far to near; the ROM draws the near one first, so
// only the depth test hides the far one where they overlap. The viewport
// clips the backdrop; the matrix pop puts the triangle back under the loaded
// shift alone.
TEST(Mupen64plusScreenshots, ViewportMatricesAndDepthPlaceAndHideSurfaces) {
  const RgbaImage* shot = Screenshot(SCENE_DEPTH);
  ASSERT_TRUE(shot);
  struct Placed {
    SceneQuad quad;
    double shift;
  };
  std::vector<Placed> quads = {{DepthBackdrop, DepthLoadedShift},
                               {DepthNear, DepthLoadedShift},
                               {DepthFar, DepthLoadedShift + DepthMultipliedShift}};
  std::stable_sort(quads.begin(), quads.end(), [](const Placed& a, const Placed& b) { return a.quad.z < b.quad.z; });
  std::vector<Region> regions;
  for (const Placed& p : quads) {
    regions.push_back(QuadRegion(SCENE_DEPTH, p.quad.x0 + p.shift, p.quad.y0, p.quad.x1 + p.shift, p.quad.y1,
                                 {p.quad.r, p.quad.g, p.quad.b}));
  }

  double cx = 0, cy = 0;
  Rgb mean{0, 0, 0};
  double lowY = DepthTriangle[0][1], highY = DepthTriangle[0][1], lowX = DepthTriangle[0][0], highX = lowX;
  for (int i = 0; i < 3; ++i) {
    cx += DepthTriangle[i][0] / 3.0;
    cy += DepthTriangle[i][1] / 3.0;
    mean.r += DepthTriangleColors[i][0];
    mean.g += DepthTriangleColors[i][1];
    mean.b += DepthTriangleColors[i][2];
    lowX = std::min<double>(lowX, DepthTriangle[i][0]);
    highX = std::max<double>(highX, DepthTriangle[i][0]);
    lowY = std::min<double>(lowY, DepthTriangle[i][1]);
    highY = std::max<double>(highY, DepthTriangle[i][1]);
  }
  mean = {(mean.r + 1) / 3, (mean.g + 1) / 3, (mean.b + 1) / 3};
  const Region triangleBox =
      QuadRegion(SCENE_DEPTH, lowX + DepthLoadedShift - 2, lowY - 2, highX + DepthLoadedShift + 2, highY + 2, {});

  ExpectPainted(*shot, FillColor(SceneBackground[SCENE_DEPTH]), regions, 1, triangleBox);
  ExpectPixel(*shot, Project(SCENE_DEPTH, cx + DepthLoadedShift, cy), mean, 3, "the triangle's centroid");
  // Four fifths of the way from the centroid to each corner the colours
  // blend with weights 13/15 for that corner and 1/15 for each other one.
  for (int i = 0; i < 3; ++i) {
    const double x = cx + 0.8 * (DepthTriangle[i][0] - cx), y = cy + 0.8 * (DepthTriangle[i][1] - cy);
    double c[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
      const double weight = i == j ? 13.0 / 15.0 : 1.0 / 15.0;
      for (int k = 0; k < 3; ++k) c[k] += weight * DepthTriangleColors[j][k] / 255.0;
    }
    ExpectPixel(*shot, Project(SCENE_DEPTH, x + DepthLoadedShift, y), {Channel(c[0]), Channel(c[1]), Channel(c[2])}, 4,
                "near a corner of the triangle");
  }
  ExpectPixel(*shot, Project(SCENE_DEPTH, cx + DepthLoadedShift + DepthMultipliedShift, cy),
              {DepthBackdrop.r, DepthBackdrop.g, DepthBackdrop.b}, 1, "where the triangle would be without the pop");
}

TEST(Mupen64plusScreenshots, LitFacesTakeTheirColourFromAmbientAndDirectionalLights) {
  const RgbaImage* shot = Screenshot(SCENE_LIGHTS);
  ASSERT_TRUE(shot);
  std::vector<Region> regions;
  for (int i = 0; i < LIT_QUADS; ++i) {
    const double x0 = LIT_QUAD_X0 + LIT_QUAD_STEP * i, x1 = x0 + int{LIT_QUAD_WIDTH};
    regions.push_back(
        QuadRegion(SCENE_LIGHTS, x0, LitRowOneLight[0], x1, LitRowOneLight[1], LitColor(LitNormals[i], LightsOne, 1)));
    regions.push_back(QuadRegion(SCENE_LIGHTS, x0, LitRowTwoLights[0], x1, LitRowTwoLights[1],
                                 LitColor(LitNormals[i], LightsTwo, 2)));
  }
  ExpectPainted(*shot, FillColor(SceneBackground[SCENE_LIGHTS]), regions, 2);
}

// The run of triangles goes far beyond one batch: if it stopped at a batch's
// end, the grid would keep its first colour. The rectangles overlap in the
// order the lists run: B, then C branched to, then A after C returned, then
// the main list.
TEST(Mupen64plusScreenshots, NestedListsThroughSegmentsAndALongTriangleRunDrawInOrder) {
  const RgbaImage* shot = Screenshot(SCENE_NESTED);
  ASSERT_TRUE(shot);
  const Rgb first = ByteColor(NestedFirstColor), second = ByteColor(NestedSecondColor);
  ExpectPainted(*shot, FillColor(SceneBackground[SCENE_NESTED]),
                {QuadRegion(SCENE_NESTED, NestedGridX[0], NestedGridY[0], NestedGridX[1], NestedGridY[1], first),
                 QuadRegion(SCENE_NESTED, NestedGridX[1], NestedGridY[0], NestedGridX[3], NestedGridY[1], second),
                 RectRegion(SCENE_NESTED, NestedInB), RectRegion(SCENE_NESTED, NestedInC),
                 RectRegion(SCENE_NESTED, NestedInAAfterReturn), RectRegion(SCENE_NESTED, NestedInMainAfterReturn)},
                1);
}

}  // namespace
