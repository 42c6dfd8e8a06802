/*
 * Mutates and crosses fuzz inputs made of a header and a list of 8-byte commands, so that most
 * results still reach the command handlers instead of being noise. A mutation makes one to three
 * random edits, each working on the Input view: its header is a copy in memory, while commands are
 * changed in the caller's buffer. The copy must be stored before anything reads the raw bytes and
 * loaded again after they change. New commands draw their addresses from the header's load address
 * and segments, so they tend to point back into the block. All choices come from the seed through
 * one generator.
 */
#include "fuzz/command_mutator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "fuzz/fuzz_input.h"

namespace {
constexpr size_t HeaderSize = sizeof(FuzzHeader);
constexpr uint32_t CommandSize = 8;

// SplitMix64: the sequence depends on the seed alone, so the same seed draws the same numbers
// again.
struct Random {
  uint64_t state;

  uint32_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
  // Scales a 32-bit draw to 0 up to bound - 1 by taking the high half of the product: a draw of
  // 0x80000000 with bound 10 gives 5. A bound of 0 gives 0.
  uint32_t Below(uint32_t bound) { return bound ? static_cast<uint32_t>((uint64_t{Next()} * bound) >> 32) : 0; }
  bool Percent(uint32_t percent) { return Below(100) < percent; }
  // The caller's whole list is evaluated before one value is picked, so draws written inside the
  // braces advance the generator even when another value wins.
  uint32_t OneOf(std::initializer_list<uint32_t> values) { return values.begin()[Below(values.size())]; }
};

// The input seen as the interpreter sees it: a header and a block of RDRAM
// from the load address on, one command in each 8-byte slot.
struct Input {
  // The caller's buffer, not owned; edits that grow the input rely on it having room for maxSize
  // bytes.
  uint8_t* data;
  size_t size;
  // A working copy: changes to it reach the buffer only through StoreHeader.
  FuzzHeader header;

  // Wraps the address into RDRAM, so any 32 bits in the header give a place for the block.
  uint32_t Load() const { return header.LoadAddress % GBI_LARGEST_RDRAM; }
  // Needs size to be at least HeaderSize, or the subtraction wraps to a huge body.
  uint32_t BodySize() const { return static_cast<uint32_t>(size - HeaderSize); }
  // Rounds down: the bytes of a last, incomplete command are in BodySize but form no slot.
  uint32_t Slots() const { return BodySize() / CommandSize; }
  uint8_t* Slot(uint32_t slot) const { return data + HeaderSize + CommandSize * slot; }
  void StoreHeader() const { std::memcpy(data, &header, HeaderSize); }
};

// Copied with memcpy since a fuzz buffer need not be aligned for a word; the word is in the host's
// byte order, as StoreCommand writes it.
uint32_t LoadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void StoreCommand(uint8_t* at, uint32_t w0, uint32_t w1) {
  std::memcpy(at, &w0, sizeof w0);
  std::memcpy(at + 4, &w1, sizeof w1);
}
void StoreCommand(uint8_t* at, GbiCommand command) { StoreCommand(at, command.w0, command.w1); }

// An RDRAM address that a command may point at: mostly a slot of the loaded
// block, else its edges, the end of RDRAM, low memory or anything at all.
uint32_t PhysicalTarget(Random& random, const Input& input) {
  const uint32_t load = input.Load(), end = load + input.BodySize();
  // Cases 0 to 4 take a tenth each and the default the other half. Case 0 spans end - 32 to end +
  // 8, to straddle the block's end. The arithmetic is unsigned: with a load address of 0, case 1
  // can give 0xFFFFFFF8.
  switch (random.Below(10)) {
    case 0:
      return end - random.Below(9) * 4 + random.OneOf({0, 0, 4, 8});
    case 1:
      return load - random.OneOf({4, 8, 16});
    case 2:
      return GBI_LARGEST_RDRAM - random.OneOf({0, 4, 8, 12, 16, 32, 64}) + random.OneOf({0, 0, 4});
    case 3:
      return random.Next();
    case 4:
      return random.Below(0x100) * 8;
    default:
      return load + CommandSize * random.Below(std::max(input.Slots(), 1u));
  }
}

// The target as a segmented address: through a segment whose base lies at or
// below it when there is one, sometimes with the ignored top bits set.
uint32_t SegmentedTarget(Random& random, const Input& input) {
  const uint32_t target = PhysicalTarget(random, input);
  uint32_t segment = random.Below(16);
  // Tries the segments in a ring from a random one, so that no fitting segment is favoured by its
  // number alone. After 16 misses the index is back at its start.
  for (uint32_t tries = 0; tries < 16; ++tries, segment = (segment + 1) & 0xF) {
    const uint32_t base = input.header.Segments[segment] & 0x00FFFFFF;
    if (base <= target && target - base <= 0x00FFFFFF) break;
  }
  const uint32_t base = input.header.Segments[segment] & 0x00FFFFFF;
  // For target 0x100040 and a base of 0x100000 in segment 6 the offset is 0x40 and the address
  // 0x06000040, before any top bits. If the base lies above the target, no offset reaches it and a
  // random one is used.
  const uint32_t offset = base <= target ? (target - base) & 0x00FFFFFF : random.Below(0x01000000);
  const uint32_t top = random.Percent(10) ? random.Below(16) << 28 : 0;
  return top | segment << 24 | offset;
}

// A base for a segment: the loaded block or a little below it, else anything.
uint32_t SegmentBase(Random& random, const Input& input) {
  // Half of these bases keep to 24 bits; the others may have their top byte set, which
  // SegmentedTarget masks off when it computes an offset.
  if (random.Percent(20)) return random.Next() & (random.Percent(50) ? 0x00FFFFFF : 0xFFFFFFFF);
  return input.Load() - random.OneOf({0, 0, 0x10, 0x100, 0x1000}) +
         CommandSize * random.Below(std::max(input.Slots(), 1u));
}

uint32_t ScreenCoordinate(Random& random) { return random.Percent(80) ? random.Below(641) : random.Below(0x400); }

// Nine in ten are multiples of the stride, for slots 0 to 25; the others are any byte, so they may
// fall between two slots.
uint32_t TriangleIndex(Random& random) {
  return random.Percent(90) ? random.Below(26) * GBI_VERTEX_SLOT_STRIDE : random.Below(256);
}

// The commands the plugin acts on, in the description's order, with G_TRI1
// three times, for runs of triangles.
struct DescribedCommand {
  uint8_t byte;
  bool handled;
};
// Expands each entry of the command description to its byte and whether it is handled, so a
// command marked handled there is drawn here without another list to keep.
#define DESCRIBED_COMMAND(name, byte, handled, record) {byte, handled == GBI_HANDLED},
constexpr DescribedCommand Described[] = {GBI_COMMANDS(DESCRIBED_COMMAND)};
#undef DESCRIBED_COMMAND
constexpr uint32_t Weight(const DescribedCommand& command) {
  return command.handled ? (command.byte == G_TRI1 ? 3 : 1) : 0;
}
// The sum of the weights, needed first as the size of the array below. Both loops use Weight, so
// the array is filled exactly.
constexpr size_t HandledWeight = [] {
  size_t weight = 0;
  for (const DescribedCommand& command : Described) weight += Weight(command);
  return weight;
}();
// Each handled byte repeated by its weight, so that a uniform pick from the array is a weighted
// pick of commands.
constexpr std::array<uint8_t, HandledWeight> HandledCommands = [] {
  std::array<uint8_t, HandledWeight> commands{};
  size_t next = 0;
  for (const DescribedCommand& command : Described) {
    for (uint32_t i = 0; i < Weight(command); ++i) commands[next++] = command.byte;
  }
  return commands;
}();
constexpr uint8_t SkippedCommands[] = {G_SETOTHERMODE_L, G_SETOTHERMODE_H, G_TEXTURE, G_RDPPIPESYNC,
                                       G_RDPFULLSYNC,    G_SETCOMBINE,     G_SETZIMG, G_SETCIMG};

// Four in five are handled commands, one in ten a skipped one and one in ten any byte at all,
// which may again be either.
uint8_t CommandByte(Random& random) {
  if (random.Percent(80)) return HandledCommands[random.Below(HandledCommands.size())];
  if (random.Percent(50)) return SkippedCommands[random.Below(sizeof SkippedCommands)];
  return static_cast<uint8_t>(random.Next());
}

// Operands for the command byte, drawn near the values its handler tests.
void NewCommand(Random& random, const Input& input, uint8_t command, uint8_t* at) {
  const uint32_t op = gbi_put_opcode(command);
  const uint32_t any = random.Next();
  switch (command) {
    case G_MTX: {
      // Mostly the eight combinations of the three low parameter bits, sometimes a whole random
      // byte.
      const uint32_t parameters = random.Percent(85) ? random.Below(8) : random.Below(256);
      StoreCommand(at, gbi_mtx(parameters, SegmentedTarget(random, input)));
      return;
    }
    case G_MOVEMEM: {
      // Even steps from G_MV_L0 are the lights and odd ones fall between them; G_MV_L0 - 2 and
      // G_MV_L7 + 2 lie just outside at either end.
      const uint32_t index = random.Percent(90)
                                 ? random.OneOf({G_MV_VIEWPORT, G_MV_VIEWPORT, G_MV_L0 + 2 * random.Below(GBI_LIGHTS),
                                                 G_MV_L0 + 2 * random.Below(GBI_LIGHTS), G_MV_L0 + 1 + 2 * random.Below(GBI_LIGHTS - 1),
                                                 G_MV_L0 - 2, G_MV_L7 + 2})
                                 : random.Below(256);
      StoreCommand(at, gbi_movemem(index, GBI_LIGHT_RECORD_BYTES, SegmentedTarget(random, input)));
      return;
    }
    case G_VTX: {
      // The range may run past slot 15: first 15 with count 16 ends at slot 30.
      const uint32_t count = random.Below(16) + 1, first = random.Below(16);
      StoreCommand(at, gbi_vtx(first, count, SegmentedTarget(random, input)));
      return;
    }
    case G_DL: {
      // Repeated values weigh the pick towards the two defined flags; the others show how the
      // handler takes a byte that is neither.
      const uint32_t flags =
          random.OneOf({G_DL_PUSH, G_DL_PUSH, G_DL_PUSH, G_DL_NOPUSH, G_DL_NOPUSH, 0x80, 0xFF, any & 0xFF});
      StoreCommand(at, op | gbi_put_parameter_byte(flags), SegmentedTarget(random, input));
      return;
    }
    case G_CLEARGEOMETRYMODE:
    case G_SETGEOMETRYMODE:
      StoreCommand(at, op, random.OneOf({G_ZBUFFER, G_LIGHTING, G_ZBUFFER | G_LIGHTING, 0, 0xFFFFFFFF, any}));
      return;
    case G_ENDDL:
      StoreCommand(at, op, 0);
      return;
    case G_MOVEWORD:
      switch (random.Below(5)) {
        case 0:
        case 1: {
          const uint32_t segment = random.Below(GBI_SEGMENTS);
          StoreCommand(at, gbi_segment(segment, SegmentBase(random, input)));
          return;
        }
        case 2:
        case 3: {
          // The light-count field holds the directional lights plus one; 0
          // and values above 8 lie outside the table.
          const uint32_t field = random.Percent(80) ? random.Below(10) : random.Below(32);
          StoreCommand(at, op | G_MW_NUMLIGHT, 0x80000000 | gbi_put_numlights_field(field));
          return;
        }
        default:
          StoreCommand(at, op | gbi_put_low24(any), random.Next());
          return;
      }
    case G_POPMTX:
      StoreCommand(at, op, random.OneOf({0, 1, any}));
      return;
    case G_TRI1: {
      // The flag byte is zero in nine of ten triangles; the three corner indices are then OR-ed in
      // below it.
      uint32_t w1 = random.Percent(90) ? 0 : gbi_put_tri1_flag(gbi_tri1_flag(any));
      for (uint32_t corner = 0; corner < 3; ++corner) w1 |= TriangleIndex(random) << gbi_tri1_corner_shift(corner);
      StoreCommand(at, op, w1);
      return;
    }
    case G_SETSCISSOR:
    case G_FILLRECT: {
      // Two corners of 10.2 fixed point: whole pixels and sometimes quarters.
      auto steps = [](uint32_t pixels) { return pixels * GBI_SCREEN_STEPS_PER_PIXEL; };
      auto quarter = [&] { return random.Below(GBI_SCREEN_STEPS_PER_PIXEL); };
      // Whole pixels leave the two low bits of each coordinate clear, so quarters can be OR-ed
      // into the second corner: pixel 320 is 1280, and three quarters make it 1283, or 320.75.
      const uint32_t quarters = random.Percent(70) ? 0 : gbi_screen_pair(quarter(), quarter());
      const uint32_t first = gbi_screen_pair(steps(ScreenCoordinate(random)), steps(ScreenCoordinate(random)));
      const uint32_t second = gbi_screen_pair(steps(ScreenCoordinate(random)), steps(ScreenCoordinate(random))) | quarters;
      StoreCommand(at, op | first, second);
      return;
    }
    default:
      StoreCommand(at, op | gbi_put_low24(any), random.Next());
      return;
  }
}

// Records that commands read, written over a slot: a vertex, a light, a
// viewport or a matrix, with values near the interesting ones.
void NewRecord(Random& random, Input& input, uint32_t slot) {
  const uint32_t room = (input.Slots() - slot) * CommandSize;
  uint8_t* at = input.Slot(slot);
  auto half = [&]() -> uint32_t {
    // The subtraction gives small negative halves in two's complement: 1 becomes 0xFFFF.
    return random.OneOf({0, 1, 0x7FFF, 0x8000, 0xFFFF, random.Below(0x200), (0 - random.Below(0x200)) & 0xFFFF,
                         random.Next() & 0xFFFF});
  };
  const uint32_t words = random.Percent(25) && room >= 64 ? 16 : 4;
  if (room < words * 4) return;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t word = random.Percent(70) ? half() << 16 | half() : random.Next();
    std::memcpy(at + 4 * i, &word, sizeof word);
  }
}

// Changes the size only; the caller must fill the added bytes. On false nothing has changed.
bool GrowBy(Input& input, uint32_t bytes, size_t maxSize) {
  if (input.size + bytes > maxSize) return false;
  input.size += bytes;
  return true;
}

void InsertCommand(Random& random, Input& input, size_t maxSize) {
  const uint32_t slot = random.Below(input.Slots() + 1);
  // Measured before growing, as BodySize then counts the new command too. With 3 slots and an
  // insertion at 1, 16 bytes move up; at slot 3 nothing moves and the command is appended.
  const uint32_t tail = input.BodySize() - slot * CommandSize;
  if (!GrowBy(input, CommandSize, maxSize)) return;
  std::memmove(input.Slot(slot + 1), input.Slot(slot), tail);
  NewCommand(random, input, CommandByte(random), input.Slot(slot));
}

void EraseCommands(Random& random, Input& input) {
  if (input.Slots() == 0) return;
  const uint32_t slot = random.Below(input.Slots());
  const uint32_t count = std::min(input.Slots() - slot, 1 + random.Below(4));
  // The move takes in the bytes of an incomplete last command as well. Erasing may leave no
  // command at all, which the other edits must allow for.
  std::memmove(input.Slot(slot), input.Slot(slot + count), input.BodySize() - (slot + count) * CommandSize);
  input.size -= count * CommandSize;
}

// A run of commands copied over another place, or inserted there.
void CopyCommands(Random& random, Input& input, size_t maxSize) {
  if (input.Slots() == 0) return;
  const uint32_t from = random.Below(input.Slots());
  const uint32_t count = std::min(input.Slots() - from, 1 + random.Below(16));
  uint8_t run[16 * CommandSize];
  // The run is taken out first, since making room may move or overwrite its source.
  std::memcpy(run, input.Slot(from), count * CommandSize);
  const uint32_t to = random.Below(input.Slots() + 1);
  if (random.Percent(50) && GrowBy(input, count * CommandSize, maxSize)) {
    std::memmove(input.Slot(to + count), input.Slot(to), input.BodySize() - (to + count) * CommandSize);
  }
  // Without growth the run is cut at the last slot, and at the very end nothing is copied. A
  // refused growth falls back to this overwriting.
  std::memcpy(input.Slot(to), run, std::min(count, input.Slots() - std::min(to, input.Slots())) * CommandSize);
}

void MutateHeader(Random& random, Input& input) {
  FuzzHeader& header = input.header;
  switch (random.Below(4)) {
    case 0:
      header.ViWidth = random.OneOf({320, 320, 640, 256, 0, 1, 0xFFFFFFFF, random.Below(2048)});
      return;
    case 1:
      header.Start = random.Percent(80) ? input.Load() + CommandSize * random.Below(std::max(input.Slots(), 1u))
                                        : PhysicalTarget(random, input);
      return;
    case 2:
      header.Segments[random.Below(16)] = SegmentBase(random, input);
      return;
    default: {
      // A new place for the block, with the start and the segments that
      // pointed into it moved along.
      const uint32_t load = input.Load();
      const uint32_t moved =
          random.Percent(90) ? random.Below(GBI_LARGEST_RDRAM / CommandSize) * CommandSize : random.Next();
      header.LoadAddress = moved;
      // Taken between the wrapped addresses, as the block is placed by Load. Moving from 0x100000
      // to 0x200000 turns a base of 0x100040 into 0x200040; a move down wraps and still adds up.
      // Every base is shifted, wherever it points.
      const uint32_t shift = moved % GBI_LARGEST_RDRAM - load;
      header.Start += shift;
      for (uint32_t& base : header.Segments) base = (base + shift) & 0x00FFFFFF;
      return;
    }
  }
}

// Bytes that are too few for a header: a fresh input, a short list at 1 MiB.
void FreshInput(Random& random, Input& input, size_t maxSize) {
  input.size = std::min<size_t>(HeaderSize + 4 * CommandSize, maxSize);
  input.header = FuzzHeader{0x100000, 0x100000, 320, {}};
  for (uint32_t slot = 0; slot < input.Slots(); ++slot)
    NewCommand(random, input, CommandByte(random), input.Slot(slot));
}
}  // namespace

// Returns the new size, at most maxSize when the input was no longer than that; data must have
// room for maxSize bytes. If even one command cannot fit, the plain byte mutator does the work.
size_t MutateDisplayList(uint8_t* data, size_t size, size_t maxSize, uint32_t seed, ByteMutator bytes) {
  Random random{seed};
  if (maxSize < HeaderSize + CommandSize) return bytes(data, size, maxSize);
  Input input{data, size, {}};
  if (size < HeaderSize) {
    FreshInput(random, input, maxSize);
  } else {
    std::memcpy(&input.header, data, HeaderSize);
  }
  for (uint32_t edits = 1 + random.Below(3); edits > 0; --edits) {
    const uint32_t choice = random.Below(100);
    // With no slots this is 0, which names nothing; hasSlot guards the edits that would write
    // there.
    const uint32_t slot = random.Below(std::max(input.Slots(), 1u));
    const bool hasSlot = input.Slots() > 0;
    if (choice < 25) {
      if (hasSlot) NewCommand(random, input, CommandByte(random), input.Slot(slot));
    } else if (choice < 40) {
      // Keeps the command byte, the top byte of the first word, and draws only new operands.
      if (hasSlot) NewCommand(random, input, static_cast<uint8_t>(LoadWord(input.Slot(slot)) >> 24), input.Slot(slot));
    } else if (choice < 55) {
      InsertCommand(random, input, maxSize);
    } else if (choice < 63) {
      EraseCommands(random, input);
    } else if (choice < 71) {
      CopyCommands(random, input, maxSize);
    } else if (choice < 79) {
      if (hasSlot) NewRecord(random, input, slot);
    } else if (choice < 89) {
      MutateHeader(random, input);
    } else if (choice < 93) {
      if (hasSlot) input.Slot(slot)[random.Below(CommandSize)] = static_cast<uint8_t>(random.Next());
    } else {
      // The byte mutator sees the raw buffer, so the header is stored for it and read back after.
      // If it leaves less than a header, the edits end there, as BodySize would wrap.
      input.StoreHeader();
      input.size = bytes(data, input.size, maxSize);
      if (input.size < HeaderSize) return input.size;
      std::memcpy(&input.header, data, HeaderSize);
    }
  }
  input.StoreHeader();
  // A body that ends inside a command is cut to whole commands.
  return HeaderSize + input.Slots() * CommandSize;
}

// Joins the first input's commands up to one random cut to the second's from another, under one of
// their headers. With 4 commands before the cut, 3 after it and room for 6, the tail is cut to 2.
// Returns 0 when an input or the output is too small for a header; a result may hold a header
// alone. The output must not overlap the inputs, as memcpy fills it.
size_t CrossDisplayLists(const uint8_t* first, size_t firstSize, const uint8_t* second, size_t secondSize, uint8_t* out,
                         size_t maxOutSize, uint32_t seed) {
  Random random{seed};
  if (firstSize < HeaderSize || secondSize < HeaderSize || maxOutSize < HeaderSize) return 0;
  const uint32_t firstSlots = static_cast<uint32_t>((firstSize - HeaderSize) / CommandSize);
  const uint32_t secondSlots = static_cast<uint32_t>((secondSize - HeaderSize) / CommandSize);
  const uint32_t head = random.Below(firstSlots + 1);
  const uint32_t from = random.Below(secondSlots + 1);
  std::memcpy(out, random.Percent(70) ? first : second, HeaderSize);
  const size_t room = (maxOutSize - HeaderSize) / CommandSize;
  const size_t headSlots = std::min<size_t>(head, room);
  const size_t tailSlots = std::min<size_t>(secondSlots - from, room - headSlots);
  std::memcpy(out + HeaderSize, first + HeaderSize, headSlots * CommandSize);
  std::memcpy(out + HeaderSize + headSlots * CommandSize, second + HeaderSize + from * CommandSize,
              tailSlots * CommandSize);
  return HeaderSize + (headSlots + tailSlots) * CommandSize;
}
