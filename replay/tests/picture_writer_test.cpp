// The pool of PNG writers holds a bounded number of bytes of pictures,
// however many threads it has, and writes every picture handed over.
#include "replay/outputs/picture_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/png_image.h"

namespace {
namespace fs = std::filesystem;

RgbaImage Noise(uint32_t size, uint32_t seed) {
  RgbaImage image{size, size, std::vector<uint8_t>(size_t{size} * size * 4)};
  for (uint8_t& byte : image.pixels) byte = static_cast<uint8_t>(seed = seed * 1103515245 + 12345);
  return image;
}

fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("vexto_picture_writer_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// 32 threads and room for three pictures: pictures that take longer to
// encode than to hand over never hold more than the three.
TEST(PictureWriter, HoldsNoMoreBytesThanItsBoundWhateverItsThreads) {
  const fs::path dir = Folder("bound");
  const RgbaImage picture = Noise(512, 1);
  const size_t bound = 3 * PictureWriter::HeldBytes(picture);
  {
    PictureWriter writer(bound, 32);
    for (int n = 0; n < 48; ++n) ASSERT_TRUE(writer.Write((dir / (std::to_string(n) + ".png")).string(), picture));
    EXPECT_EQ(writer.Finish(), "");
    EXPECT_LE(writer.PeakBytes(), bound);
    EXPECT_GE(writer.PeakBytes(), PictureWriter::HeldBytes(picture));
  }
  for (int n = 0; n < 48; ++n) {
    RgbaImage read;
    std::string error;
    ASSERT_TRUE(ReadPng((dir / (std::to_string(n) + ".png")).string(), &read, &error)) << n << ": " << error;
    EXPECT_EQ(read.width, 512u);
  }
  fs::remove_all(dir);
}

// A picture larger than the bound alone is still written, one at a time.
TEST(PictureWriter, WritesAPictureLargerThanItsBoundAlone) {
  const fs::path dir = Folder("large");
  const RgbaImage picture = Noise(256, 2);
  {
    PictureWriter writer(PictureWriter::HeldBytes(picture) / 2, 8);
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(writer.Write((dir / (std::to_string(n) + ".png")).string(), picture));
    EXPECT_EQ(writer.Finish(), "");
    EXPECT_EQ(writer.PeakBytes(), PictureWriter::HeldBytes(picture));
  }
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(fs::exists(dir / (std::to_string(n) + ".png"))) << n;
  fs::remove_all(dir);
}
}  // namespace
