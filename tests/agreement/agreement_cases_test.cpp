// The cases that the two builds compare must depend on nothing but their
// input: a case that made other calls after another case had run (state left
// in the plugin, the host's memory or the recording GL) would differ between
// builds for no fault of their arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "doubles/recording_gl.h"
#include "tests/agreement/agreement_cases.h"

namespace {
uint64_t Digest = 0;
uint64_t Calls = 0;

void Mix(uint64_t value) { Digest = (Digest ^ value) * 0x100000001B3ull; }

void DigestCall(const char* name, const uint32_t* args, size_t count) {
  ++Calls;
  for (const char* c = name; *c; ++c) Mix(static_cast<uint8_t>(*c));
  for (size_t i = 0; i < count; ++i) Mix(args[i]);
  Mix(count);
}

std::vector<AgreementCase> AllCases() {
  std::vector<AgreementCase> cases = SceneCases();
  EXPECT_TRUE(AddFuzzInputCases(VEXTO_FUZZ_CORPUS_DIR, cases));
  return cases;
}

struct Outcome {
  uint64_t digest;
  uint64_t calls;
  bool operator==(const Outcome&) const = default;
};

std::map<std::string, Outcome> RunInOrder(const std::vector<AgreementCase>& cases) {
  std::map<std::string, Outcome> outcomes;
  SetGLCallSink(DigestCall);
  for (const AgreementCase& c : cases) {
    Digest = 0xCBF29CE484222325ull;
    Calls = 0;
    EXPECT_TRUE(RunAgreementCase(c)) << c.name;
    outcomes[c.name] = {Digest, Calls};
  }
  SetGLCallSink(nullptr);
  return outcomes;
}
}  // namespace

TEST(AgreementCases, EachMakesTheSameCallsWhateverRanBefore) {
  std::vector<AgreementCase> cases = AllCases();
  ASSERT_GT(cases.size(), SceneCases().size()) << "no fuzz inputs in " << VEXTO_FUZZ_CORPUS_DIR;
  const std::map<std::string, Outcome> forward = RunInOrder(cases);
  std::reverse(cases.begin(), cases.end());
  const std::map<std::string, Outcome> backward = RunInOrder(cases);
  for (const auto& [name, outcome] : forward) {
    EXPECT_GT(outcome.calls, 0u) << name;
    EXPECT_EQ(outcome, backward.at(name)) << name;
  }
}

// A scene that arrives broken is a failed case, not a short one that agrees.
TEST(AgreementCases, ABrokenSceneIsReported) {
  AgreementCase cutShort = SceneCases().front();
  cutShort.input.resize(cutShort.input.size() - 1);
  const AgreementCase outsideRdram =
      SceneCase(Scene{"outside", {SceneFrame{320, 0x1000, {{(8u << 20) - 4, {0, 0}}}, {}}}});
  SetGLCallSink(DigestCall);
  EXPECT_FALSE(RunAgreementCase(cutShort));
  EXPECT_FALSE(RunAgreementCase(outsideRdram));
  SetGLCallSink(nullptr);
}
