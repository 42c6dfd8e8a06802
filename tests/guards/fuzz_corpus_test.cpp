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

// A folder with nothing to run fails: a test that loops zero times checks nothing.
void ExpectEachLeavesTheHostsMemory(const char* folder) {
  const std::vector<std::filesystem::path> inputs = InputsIn(folder);
  EXPECT_FALSE(inputs.empty()) << "no inputs in fuzz/" << folder;
  for (const std::filesystem::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(RunFuzzInput(bytes.data(), bytes.size())) << path;
  }
}
}  // namespace

TEST(FuzzCorpus, SeedScenesRun) { ExpectEachLeavesTheHostsMemory("corpus"); }

TEST(FuzzCorpus, FormerFindingsStayFixed) { ExpectEachLeavesTheHostsMemory("regressions"); }
