// The two records at the seam, in the 32-bit layout an emulator uses.
#include <array>
#include <cstring>

#include "host/swapped_memory.h"
#include "windows_plugin_fixture.h"

using WindowsHostRecords = WindowsPluginTest;

TEST_F(WindowsHostRecords, GetDllInfoWritesOnlyItsFieldsOverARecordOfFF) {
  std::array<uint8_t, 112> record;
  record.fill(0xFF);
  host.Exports().GetDllInfo(reinterpret_cast<PLUGIN_INFO*>(record.data()));

  const uint8_t head[] = {0x03, 0x01, 0x02, 0x00};
  EXPECT_EQ(std::memcmp(record.data(), head, 4), 0);
  EXPECT_EQ(std::memcmp(record.data() + 4, "Vexto's OpenGL v0.01a", 22), 0);
  for (size_t i = 0x1A; i < 0x68; ++i) EXPECT_EQ(record[i], 0xFF) << "byte " << i;
  const uint8_t tail[] = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record.data() + 0x68, tail, 8), 0);
}

namespace {
int checkInterruptsCalls = 0;
void __cdecl CountCheckInterrupts() { ++checkInterruptsCalls; }
}  // namespace

// Every field is set at its own offset of a 124-byte block of words; the
// fields the plugin does not use point at registers that must stay as they
// are. Each used field is then seen at work: hWnd is resized, the VI width
// sets the mapping, DMEM gives the task, RDRAM its list, MI_INTR_REG gets
// the interrupt and CheckInterrupts is called.
TEST_F(WindowsHostRecords, InitiateGFXTakesTheRecordByValueInItsLayout) {
  static_assert(sizeof(GFX_INFO) == 124);
  std::array<uint32_t, 31> words;
  std::array<uint32_t, 31> untouched;
  for (size_t i = 0; i < words.size(); ++i) {
    untouched[i] = 0xA5A50000u + static_cast<uint32_t>(i);
    words[i] = reinterpret_cast<uintptr_t>(&untouched[i]);
  }
  uint32_t interrupt = 0x01;
  uint32_t viWidth = 320;
  words[0x00 / 4] = reinterpret_cast<uintptr_t>(Window());
  words[0x08 / 4] = 1;
  words[0x10 / 4] = reinterpret_cast<uintptr_t>(host.Rdram().data());
  words[0x14 / 4] = reinterpret_cast<uintptr_t>(host.Dmem().data());
  words[0x1C / 4] = reinterpret_cast<uintptr_t>(&interrupt);
  words[0x48 / 4] = reinterpret_cast<uintptr_t>(&viWidth);
  words[0x78 / 4] = reinterpret_cast<uintptr_t>(&CountCheckInterrupts);
  GFX_INFO info;
  std::memcpy(&info, words.data(), sizeof info);
  const std::array<uint32_t, 31> before = untouched;

  EXPECT_EQ(host.Exports().InitiateGFX(info), 1);
  host.Exports().RomOpen();
  EXPECT_EQ(window.ClientSize().cx, 640);
  EXPECT_EQ(window.ClientSize().cy, 480);
  host.Exports().ViWidthChanged();
  host.WriteCommands(0x2000, {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(0, 0, 31, 1)),
                              gbi_fillrect(0, 0, 319, 239), gbi_setfillcolor(gbi_rgba5551(0, 31, 0, 1)),
                              gbi_fillrect(0, 0, 99, 59), gbi_enddl()});
  StoreEmulatedWord(host.Dmem().data(), TaskDataPtrOffset, 0x2000);
  host.Exports().ProcessDList();

  EXPECT_EQ(interrupt, 0x21u);
  EXPECT_EQ(checkInterruptsCalls, 1);
  const std::vector<uint8_t> frame = host.ReadFrame();
  // 100 x 60 emulated pixels at a scale of 2 (640 / 320): 200 x 120.
  const std::vector<uint8_t> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
  EXPECT_EQ(PixelAt(frame, 190, 110), green);
  EXPECT_EQ(PixelAt(frame, 210, 110), blue);
  EXPECT_EQ(PixelAt(frame, 190, 130), blue);
  EXPECT_EQ(PixelAt(frame, 630, 470), blue);
  EXPECT_EQ(untouched, before);
  EXPECT_TRUE(boxes.Boxes().empty());
}
