// The fuzzer's seeds and every input it once found a fault with, run as
// ordinary tests, so that the faults stay fixed in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace {
std::vector<std::filesystem::path> InputsIn(const char* folder) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VEXTO_FUZZ_DIR) / folder))
    if (entry.is_regular_file() && entry.path().extension() != ".md") inputs.push_back(entry.path());
  return inputs;
}

void ExpectEachLeavesTheHostsMemory(const std::vector<std::filesystem::path>& inputs) {
  for (const std::filesystem::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(RunFuzzInput(bytes.data(), bytes.size())) << path;
  }
}
}  // namespace

TEST(FuzzCorpus, SeedScenesRun) {
  const std::vector<std::filesystem::path> seeds = InputsIn("corpus");
  EXPECT_FALSE(seeds.empty());
  ExpectEachLeavesTheHostsMemory(seeds);
}

TEST(FuzzCorpus, FormerFindingsStayFixed) { ExpectEachLeavesTheHostsMemory(InputsIn("regressions")); }
