// What each screenshot of the test ROM must show, at every window size it
// ran at, worked out from the scenes the ROM draws: the picture placed in the
// window between black bars, rectangles mapped to its pixels, quads through
// the projection and viewport, depth resolved by distance, lit colours from
// the lights, all by this test's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/png_image.h"
#include "test_rom/scenes.h"
#include "test_support/pixels.h"

namespace {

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

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

// The frames the screenshots were taken at, in order, as the ROM's schedule
// gave them to the run.
std::vector<int> ShotFrames() {
  std::vector<int> frames;
  for (const std::string& item : Split(VEXTO_SHOT_FRAMES)) frames.push_back(std::stoi(item));
  return frames;
}

// A window the emulator ran in: its size, whether the picture was stretched
// over it, and the name of its run ("1920x1080", "1280x960-fullscreen",
// "1920x1080-stretched").
struct Window {
  int width, height;
  bool stretched;
  std::string name;
};

void PrintTo(const Window& window, std::ostream* out) { *out << window.name; }

std::vector<Window> EmulatorWindows() {
  std::vector<Window> windows;
  for (const std::string& name : Split(VEXTO_EMULATOR_WINDOWS)) {
    const size_t x = name.find('x');
    const bool stretched = name.find("-stretched") != std::string::npos;
    windows.push_back({std::stoi(name.substr(0, x)), std::stoi(name.substr(x + 1)), stretched, name});
  }
  return windows;
}

// Each scene's screenshots of one run in the order taken, from the frame each
// was taken at.
std::vector<std::vector<RgbaImage>> ReadScreenshotsByScene(const Window& window) {
  const std::string folder = std::string(VEXTO_EMULATOR_RUNS) + "/emulator-" + window.name + "/screenshots";
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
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
}

Rgb PixelAt(const RgbaImage& image, int x, int y) {
  const std::vector<uint8_t> p = PicturePixel(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return {p[0], p[1], p[2]};
}

// A region of window pixels, x0 <= x < x1 and y0 <= y < y1, y downward.
struct Region {
  double x0, y0, x1, y1;
  Rgb color;
};

// Window pixels from a scene's screen pixels: the picture is the largest 4:3
// rectangle that fits the window, centred (its odd line, if any, goes to the
// bar above it, since GL counts from the bottom), or stretched, the whole
// window; the scene's frame of width x 3/4 lines fills it.
struct Mapping {
  double x, y;  // the picture's top-left corner
  double width, height;
  double scaleX, scaleY;

  Mapping(const Window& window, int scene) {
    const bool wide = window.width * 3 > window.height * 4;
    const int pictureWidth = wide && !window.stretched ? window.height * 4 / 3 : window.width;
    const int pictureHeight = !wide && !window.stretched ? window.width * 3 / 4 : window.height;
    x = (window.width - pictureWidth) / 2;
    y = window.height - pictureHeight - (window.height - pictureHeight) / 2;
    width = pictureWidth;
    height = pictureHeight;
    scaleX = width / SceneViWidth[scene];
    scaleY = height / (SceneViWidth[scene] * 3 / 4);
  }
  double X(double screenX) const { return x + scaleX * screenX; }
  double Y(double screenY) const { return y + scaleY * screenY; }
  Region Picture(const Rgb& color) const { return {x, y, x + width, y + height, color}; }
};

// A fill rectangle covers its lower-right pixel.
Region RectRegion(const Mapping& m, const SceneRect& rect) {
  return {m.X(rect.ulx), m.Y(rect.uly), m.X(rect.lrx + 1), m.Y(rect.lry + 1), FillColor(rect)};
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

WindowPoint Project(const Mapping& m, double x, double y) {
  const double ndcX = x * ViewProjection[0] / 65536.0;
  const double ndcY = y * ViewProjection[5] / 65536.0;
  return {m.X(int{VIEW_CX} + ndcX * int{VIEW_HX}), m.Y(int{VIEW_CY} - ndcY * int{VIEW_HY})};
}

Region ViewportRegion(const Mapping& m, const Rgb& color) {
  return {m.X(VIEW_CX - VIEW_HX), m.Y(VIEW_CY - VIEW_HY), m.X(VIEW_CX + VIEW_HX), m.Y(VIEW_CY + VIEW_HY), color};
}

// An axis-aligned quad, clipped to the viewport.
Region QuadRegion(const Mapping& m, double x0, double y0, double x1, double y1, const Rgb& color) {
  const WindowPoint a = Project(m, x0, y1), b = Project(m, x1, y0);
  return Intersect({a.x, a.y, b.x, b.y, color}, ViewportRegion(m, color));
}

// Within a pixel and a half of an edge a pixel may fall either way: the fill
// rectangles go through an orthographic mapping one pixel narrower than the
// picture.
bool NearEdge(const Region& r, double x, double y) {
  constexpr double band = 1.5;
  const bool inY = y > r.y0 - band && y < r.y1 + band;
  const bool inX = x > r.x0 - band && x < r.x1 + band;
  return (inY && (std::abs(x - r.x0) < band || std::abs(x - r.x1) < band)) ||
         (inX && (std::abs(y - r.y0) < band || std::abs(y - r.y1) < band));
}

// Every pixel shows the last region painted over it, or the background in
// the picture and black in the bars beside or above and below it; the
// ignored region is left out.
void ExpectPainted(const RgbaImage& image, const Mapping& m, const Rgb& background, const std::vector<Region>& regions,
                   int tolerance, std::optional<Region> ignored = std::nullopt) {
  std::vector<Region> painted = {m.Picture(background)};
  painted.insert(painted.end(), regions.begin(), regions.end());
  int wrong = 0;
  std::string first;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (ignored && cx >= ignored->x0 && cx < ignored->x1 && cy >= ignored->y0 && cy < ignored->y1) continue;
      Rgb expected{0, 0, 0};
      bool edge = false;
      for (const Region& r : painted) {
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

class Mupen64plusScreenshots : public testing::TestWithParam<Window> {
 protected:
  // Each scene's screenshots, read once for each run.
  static const std::vector<std::vector<RgbaImage>>& ScreenshotsByScene() {
    static std::map<std::string, std::vector<std::vector<RgbaImage>>> runs;
    const Window& window = GetParam();
    if (!runs.count(window.name)) runs[window.name] = ReadScreenshotsByScene(window);
    return runs[window.name];
  }

  // The first screenshot of the scene, at the window's size; null after a
  // failure.
  static const RgbaImage* Screenshot(int scene) {
    const std::vector<RgbaImage>& shots = ScreenshotsByScene()[scene];
    if (shots.empty()) {
      ADD_FAILURE() << "no screenshot of scene " << scene;
      return nullptr;
    }
    const RgbaImage& shot = shots[0];
    if (shot.width != GetParam().width || shot.height != GetParam().height) {
      ADD_FAILURE() << "screenshot is " << shot.width << " x " << shot.height;
      return nullptr;
    }
    return &shot;
  }
};

TEST_P(Mupen64plusScreenshots, EachSceneHoldsTheScreenForItsTime) {
  for (int scene = 0; scene < SCENE_COUNT; ++scene) {
    const std::vector<RgbaImage>& shots = ScreenshotsByScene()[scene];
    ASSERT_GE(shots.size(), 2u) << "scene " << scene;
    for (const RgbaImage& later : shots) EXPECT_TRUE(later.pixels == shots[0].pixels) << "scene " << scene;
  }
}

TEST_P(Mupen64plusScreenshots, FillRectanglesCoverTheirPixelsClippedToTheScissorBox) {
  const RgbaImage* shot = Screenshot(SCENE_RECTANGLES);
  const Mapping m(GetParam(), SCENE_RECTANGLES);
  ASSERT_TRUE(shot);
  const Region scissor{m.X(RectScissorBox[0]), m.Y(RectScissorBox[1]), m.X(RectScissorBox[2]),
                       m.Y(RectScissorBox[3]), {}};
  ExpectPainted(*shot, m, FillColor(SceneBackground[SCENE_RECTANGLES]),
                {RectRegion(m, RectOpen), Intersect(RectRegion(m, RectClipped), scissor)}, 1);
}

TEST_P(Mupen64plusScreenshots, ASecondVideoWidthMapsScreenPixelsAnew) {
  const RgbaImage* shot = Screenshot(SCENE_WIDE);
  const Mapping m(GetParam(), SCENE_WIDE);
  ASSERT_TRUE(shot);
  ExpectPainted(*shot, m, FillColor(SceneBackground[SCENE_WIDE]),
                {RectRegion(m, WideRects[0]), RectRegion(m, WideRects[1])}, 1);
}

// The quads are painted far to near; the ROM draws the near one first, so
// only the depth test hides the far one where they overlap. The viewport
// clips the backdrop; the matrix pop puts the triangle back under the loaded
// shift alone.
TEST_P(Mupen64plusScreenshots, ViewportMatricesAndDepthPlaceAndHideSurfaces) {
  const RgbaImage* shot = Screenshot(SCENE_DEPTH);
  const Mapping m(GetParam(), SCENE_DEPTH);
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
    regions.push_back(QuadRegion(m, p.quad.x0 + p.shift, p.quad.y0, p.quad.x1 + p.shift, p.quad.y1,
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
      QuadRegion(m, lowX + DepthLoadedShift - 2, lowY - 2, highX + DepthLoadedShift + 2, highY + 2, {});

  ExpectPainted(*shot, m, FillColor(SceneBackground[SCENE_DEPTH]), regions, 1, triangleBox);
  ExpectPixel(*shot, Project(m, cx + DepthLoadedShift, cy), mean, 3, "the triangle's centroid");
  // Four fifths of the way from the centroid to each corner the colours
  // blend with weights 13/15 for that corner and 1/15 for each other one.
  for (int i = 0; i < 3; ++i) {
    const double x = cx + 0.8 * (DepthTriangle[i][0] - cx), y = cy + 0.8 * (DepthTriangle[i][1] - cy);
    double c[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
      const double weight = i == j ? 13.0 / 15.0 : 1.0 / 15.0;
      for (int k = 0; k < 3; ++k) c[k] += weight * DepthTriangleColors[j][k] / 255.0;
    }
    ExpectPixel(*shot, Project(m, x + DepthLoadedShift, y), {Channel(c[0]), Channel(c[1]), Channel(c[2])}, 4,
                "near a corner of the triangle");
  }
  ExpectPixel(*shot, Project(m, cx + DepthLoadedShift + DepthMultipliedShift, cy),
              {DepthBackdrop.r, DepthBackdrop.g, DepthBackdrop.b}, 1, "where the triangle would be without the pop");
}

TEST_P(Mupen64plusScreenshots, LitFacesTakeTheirColourFromAmbientAndDirectionalLights) {
  const RgbaImage* shot = Screenshot(SCENE_LIGHTS);
  const Mapping m(GetParam(), SCENE_LIGHTS);
  ASSERT_TRUE(shot);
  std::vector<Region> regions;
  for (int i = 0; i < LIT_QUADS; ++i) {
    const double x0 = LIT_QUAD_X0 + LIT_QUAD_STEP * i, x1 = x0 + int{LIT_QUAD_WIDTH};
    regions.push_back(
        QuadRegion(m, x0, LitRowOneLight[0], x1, LitRowOneLight[1], LitColor(LitNormals[i], LightsOne, 1)));
    regions.push_back(QuadRegion(m, x0, LitRowTwoLights[0], x1, LitRowTwoLights[1],
                                 LitColor(LitNormals[i], LightsTwo, 2)));
  }
  ExpectPainted(*shot, m, FillColor(SceneBackground[SCENE_LIGHTS]), regions, 2);
}

// The run of triangles goes far beyond one batch: if it stopped at a batch's
// end, the grid would keep its first colour. The rectangles overlap in the
// order the lists run: B, then C branched to, then A after C returned, then
// the main list.
TEST_P(Mupen64plusScreenshots, NestedListsThroughSegmentsAndALongTriangleRunDrawInOrder) {
  const RgbaImage* shot = Screenshot(SCENE_NESTED);
  const Mapping m(GetParam(), SCENE_NESTED);
  ASSERT_TRUE(shot);
  const Rgb first = ByteColor(NestedFirstColor), second = ByteColor(NestedSecondColor);
  ExpectPainted(*shot, m, FillColor(SceneBackground[SCENE_NESTED]),
                {QuadRegion(m, NestedGridX[0], NestedGridY[0], NestedGridX[1], NestedGridY[1], first),
                 QuadRegion(m, NestedGridX[1], NestedGridY[0], NestedGridX[3], NestedGridY[1], second),
                 RectRegion(m, NestedInB), RectRegion(m, NestedInC),
                 RectRegion(m, NestedInAAfterReturn), RectRegion(m, NestedInMainAfterReturn)},
                1);
}

INSTANTIATE_TEST_SUITE_P(Resolution, Mupen64plusScreenshots, testing::ValuesIn(EmulatorWindows()),
                         [](const testing::TestParamInfo<Window>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
