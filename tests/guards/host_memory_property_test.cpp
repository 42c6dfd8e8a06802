// The host's memory is the host's: whatever the display list, a task leaves
// RDRAM and DMEM byte for byte as they were and changes only the
// display-processor bit of the interrupt register.
#include <cstring>
#include <random>

#include "dlist/gbi.h"
#include "tests/guards/null_gl_fixture.h"

namespace {
// Runs 600 random display lists through ProcessDList and compares the host's memory with a mirror
// kept beside it. The generators draw a width, a start address and commands from one seeded
// engine; Poke then writes each command into both RDRAM and the mirror, so that only a store made
// by the task itself can tell them apart. RDRAM carries over from round to round, and a list may
// therefore branch into the remains of earlier ones.
constexpr uint32_t RdramEnd = 8u << 20;

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  uint32_t Word() { return static_cast<uint32_t>(engine_()); }
  // bound must not be zero, as it is the divisor; results run from 0 to bound - 1.
  uint32_t Below(uint32_t bound) { return Word() % bound; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

// An address a list may point at: mostly inside RDRAM, near the list or near
// its end, sometimes anywhere at all.
uint32_t SomeAddress(Random& random, uint32_t near) {
  switch (random.Below(4)) {
    case 0: return near + 8 * random.Below(64);
    // Runs from 0x7FFE01 to 0x800000, so it can be unaligned, lie a few bytes before the end or be
    // the end itself.
    case 1: return RdramEnd - random.Below(512);
    case 2: return random.Word();
    default: return random.Below(RdramEnd) & ~7u;
  }
}

uint32_t SomeSegmented(Random& random, uint32_t near) {
  // The mask clears the top byte, which holds the segment number; an RDRAM address fits in the low
  // 24 bits and passes unchanged.
  return random.OneIn(2) ? (SomeAddress(random, near) & 0x00FFFFFF) : random.Word();
}

// A command that a game could send, with operands drawn at random: every
// handled opcode, with its interesting indices and addresses, and plain noise.
GbiCommand SomeCommand(Random& random, uint32_t listStart) {
  static const uint32_t movememIndices[] = {G_MV_VIEWPORT, 0x86, 0x88, 0x8A, 0x8C, 0x8E, 0x90, 0x92, 0x94, 0x87, 0xFF};
  const uint32_t low24 = random.Word() & 0x00FFFFFF;
  switch (random.Below(16)) {
    case 0: return gbi_mtx(random.Below(256), SomeSegmented(random, listStart));
    case 1: return gbi_movemem(random.Pick(movememIndices), 16, SomeSegmented(random, listStart));
    case 2: return gbi_command((uint32_t)G_VTX << 24 | low24, SomeSegmented(random, listStart));
    case 3: return gbi_command((uint32_t)G_DL << 24 | (random.OneIn(2) ? 0 : low24), SomeSegmented(random, listStart));
    case 4: return gbi_segment(random.Below(16), SomeAddress(random, listStart));
    case 5: return gbi_moveword(G_MW_NUMLIGHT, 0, random.Word());
    case 6:
    case 7: return gbi_command((uint32_t)G_TRI1 << 24, random.Word());
    case 8: return gbi_command((uint32_t)(random.OneIn(2) ? G_SETGEOMETRYMODE : G_CLEARGEOMETRYMODE) << 24, random.Word());
    case 9: return gbi_command((uint32_t)G_SETSCISSOR << 24 | low24, random.Word());
    case 10: return gbi_command((uint32_t)G_FILLRECT << 24 | low24, random.Word());
    case 11: return gbi_command((uint32_t)G_SETFILLCOLOR << 24, random.Word());
    case 12: return gbi_popmtx(random.Below(2));
    // One command in 64 is a deliberate G_ENDDL, which leaves most short lists to run on into
    // whatever follows them.
    case 13: return random.OneIn(4) ? gbi_enddl() : gbi_command((uint32_t)G_TRI1 << 24, random.Word());
    default: return gbi_command(random.Word(), random.Word());
  }
}

uint32_t SomeStart(Random& random) {
  switch (random.Below(10)) {
    case 0: return random.Word();
    // Within the last 64 bytes, where a list soon runs over the end of RDRAM.
    case 1: return RdramEnd - random.Below(64);
    case 2: return random.Below(RdramEnd);
    default: return random.Below(RdramEnd) & ~7u;
  }
}

uint32_t SomeWidth(Random& random) {
  static const uint32_t widths[] = {0, 320, 640, 1, 0xFFFFFFFFu, 0x80000000u, 1u << 30, 0x7FFFFFFFu};
  return random.OneIn(4) ? random.Word() : random.Pick(widths);
}
}  // namespace

class HostMemoryTest : public NullGLTest {
 protected:
  std::vector<uint8_t> rdramBefore;

  void Poke(uint32_t address, uint32_t word) {
    // The last word that fits starts at 0x7FFFFC; anything above is dropped, so a list that
    // crosses the end is written only up to it.
    if (address > RdramEnd - 4) return;
    StoreEmulatedWord(rdram.data(), address, word);
    StoreEmulatedWord(rdramBefore.data(), address, word);
  }
};

TEST_F(HostMemoryTest, RandomDisplayListsLeaveTheHostsMemoryAsItWas) {
  Random random(0x5EED0008);
  for (size_t i = 0; i < rdram.size(); i += 4) StoreEmulatedWord(rdram.data(), i, random.Word());
  rdramBefore = rdram;

  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    viWidth = SomeWidth(random);
    ViWidthChanged();
    const uint32_t start = SomeStart(random);
    const uint32_t length = 1 + random.Below(random.OneIn(8) ? 2000 : 100);
    for (uint32_t n = 0; n < length; ++n) {
      const GbiCommand command = SomeCommand(random, start);
      // The sum wraps at 32 bits: from start 0xFFFFFFF8, command 1 lands at address 0.
      Poke(start + 8 * n, command.w0);
      Poke(start + 8 * n + 4, command.w1);
    }
    for (uint8_t& byte : dmem) byte = static_cast<uint8_t>(random.Word());
    // Has to follow the noise fill, which would overwrite the pointer, and precede the copy that
    // DMEM is compared with.
    StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, start);
    const std::vector<uint8_t> dmemBefore = dmem;
    // Random bits beforehand show that the task keeps the other interrupts and sets its own bit
    // even when it was already set.
    const uint32_t interruptBefore = random.Word();
    miInterrupt = interruptBefore;
    const int checksBefore = checkInterruptsCalls;

    ProcessDList();

    ASSERT_EQ(std::memcmp(rdram.data(), rdramBefore.data(), rdram.size()), 0) << "start " << start;
    ASSERT_EQ(dmem, dmemBefore);
    ASSERT_EQ(miInterrupt, interruptBefore | MI_INTR_DP);
    ASSERT_EQ(checkInterruptsCalls, checksBefore + 1);
    // About 12 of the 600 rounds end with the game closed and reopened, so later tasks also run on
    // a restarted plugin.
    if (random.OneIn(50)) {
      RomClosed();
      RomOpen();
    }
  }
}
