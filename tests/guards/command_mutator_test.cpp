// The fuzzer's mutator keeps inputs whole and runnable: every mutant fits the
// size it was given, keeps whole commands after its header, and most mutants
// of the seed scenes still run deep instead of ending at their first command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "fuzz/command_mutator.h"
#include "fuzz/fuzz_input.h"

namespace {
constexpr size_t MaxSize = sizeof(FuzzHeader) + 2048 * 8;

// Stands in for libFuzzer's byte mutator, which may leave any size: flips a
// byte and adds three.
size_t FlipAndGrow(uint8_t* data, size_t size, size_t maxSize) {
  if (size) data[size / 2] ^= 0x5A;
  return size + 3 <= maxSize ? size + 3 : size;
}

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VEXTO_FUZZ_DIR) / "corpus")) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Each start mutated a number of times in a chain, as the fuzzer mutates the
// inputs it keeps; the callback sees every mutant.
template <typename Check>
void ForEachMutant(std::vector<std::vector<uint8_t>> starts, uint32_t chainLength, Check check) {
  uint32_t seed = 1;
  for (std::vector<uint8_t>& input : starts) {
    for (uint32_t step = 0; step < chainLength; ++step) {
      const size_t size = input.size();
      input.resize(MaxSize);
      input.resize(MutateDisplayList(input.data(), size, MaxSize, seed++, FlipAndGrow));
      check(input);
    }
  }
}

// Half or more of the mutants run 8 commands or more in a task.
void ExpectMostRunDeep(std::vector<std::vector<uint8_t>> starts, uint32_t chainLength) {
  uint32_t mutants = 0, deep = 0;
  ForEachMutant(std::move(starts), chainLength, [&](const std::vector<uint8_t>& mutant) {
    uint32_t commands = 0;
    EXPECT_TRUE(RunFuzzInput(mutant.data(), mutant.size(), &commands));
    ++mutants;
    if (commands >= 8) ++deep;
  });
  // Printed for docs/fuzzing.md, which quotes the two counts.
  std::printf("%u of %u mutants ran 8 commands or more\n", deep, mutants);
  EXPECT_GE(deep * 2, mutants) << deep << " of " << mutants << " mutants ran 8 commands or more";
}
}  // namespace

TEST(CommandMutator, MutantsKeepWholeCommandsWithinTheirSize) {
  ForEachMutant(Seeds(), 400, [](const std::vector<uint8_t>& mutant) {
    ASSERT_LE(mutant.size(), MaxSize);
    ASSERT_GE(mutant.size(), sizeof(FuzzHeader));
    ASSERT_EQ((mutant.size() - sizeof(FuzzHeader)) % 8, 0u);
  });
}

TEST(CommandMutator, MostMutantsOfTheSeedsRunDeep) { ExpectMostRunDeep(Seeds(), 60); }

// From no bytes at all, where byte mutations would take long to form a list.
TEST(CommandMutator, MostMutantsOfAnEmptyInputRunDeep) { ExpectMostRunDeep({{}}, 240); }

TEST(CommandMutator, CrossoverJoinsWholeCommandsWithinTheSize) {
  const std::vector<std::vector<uint8_t>> seeds = Seeds();
  std::vector<uint8_t> out(MaxSize);
  for (uint32_t seed = 0; seed < 200; ++seed) {
    const std::vector<uint8_t>& first = seeds[seed % seeds.size()];
    const std::vector<uint8_t>& second = seeds[(seed / seeds.size()) % seeds.size()];
    const size_t size = CrossDisplayLists(first.data(), first.size(), second.data(), second.size(), out.data(),
                                          out.size(), seed);
    ASSERT_GE(size, sizeof(FuzzHeader));
    ASSERT_LE(size, out.size());
    ASSERT_EQ((size - sizeof(FuzzHeader)) % 8, 0u);
  }
}
