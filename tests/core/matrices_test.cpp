/*
 * Checks how matrix commands become OpenGL matrix calls. A fixed-point matrix is encoded into
 * emulated memory, a load, multiply or pop command is run as a one-task list, and the GL calls
 * after the task's depth clear are compared. The tests cover the conversion of elements to floats,
 * the bits that choose stack, push and operation, and the reading of the address through a
 * segment. Elements are compared as bit patterns, because the conversion has its own scale and
 * rounding.
 */
#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

class MatricesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
  }
  // Writes a record of integer and fraction parts at address.
  void WriteMatrix(uint32_t address, const int16_t integers[16], const uint16_t fractions[16]) {
    int32_t fixed[16];
    // Going through uint16_t keeps the sign bits of a negative integer part out of the way of the
    // shift. The fraction adds upwards: -1 with 0x8000 is 0xFFFF8000, which means -0.5.
    for (int k = 0; k < 16; ++k) fixed[k] = int32_t(uint32_t(uint16_t(integers[k])) << 16 | fractions[k]);
    uint32_t words[GBI_MTX_WORDS];
    gbi_encode_mtx_fixed(fixed, words);
    WriteWords(address, words, GBI_MTX_WORDS);
  }
};

TEST_F(MatricesTest, TheIdentityRecordLoadsTheExactIdentity) {
  const int16_t integers[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const uint16_t fractions[16] = {};
  WriteMatrix(0x8000, integers, fractions);
  std::vector<uint32_t> identity(16, FloatBits(0.0f));
  for (int k : {0, 5, 10, 15}) identity[k] = FloatBits(1.0f);
  EXPECT_EQ(CallsOf({gbi_mtx(G_MTX_LOAD, 0x8000)}),
            (std::vector<GLCall>{{"glMatrixMode", {GL_MODELVIEW}}, {"glLoadMatrixf", identity}}));
}

TEST_F(MatricesTest, ElementsConvertBitForBitAndLandInTheirPositions) {
  // Element k gets a distinct value; 12, 13, 14 hold the translation. Elements
  // 4, 6, 8 and 9 are pairs where a sum in single precision, rounded twice,
  // gives the float next to the one rounded once.
  const int16_t integers[16] = {0, 0, -1, 0, -16, 7, -1, -32768, 1, 15, 0, 0, 100, -200, 300, 1};
  const uint16_t fractions[16] = {0x8000, 0xFFFF, 0x8000, 1, 0xAAAB, 0, 0x0AAB, 0, 0x1556, 0xAAAB, 0, 0, 0, 0, 0, 0};
  WriteMatrix(0x8000, integers, fractions);
  const std::vector<GLCall> calls = CallsOf({gbi_mtx(G_MTX_LOAD, 0x8000)});
  // Guards the indexing below: the matrix mode call comes first, then the load with its sixteen
  // elements.
  ASSERT_EQ(calls.size(), 2u);
  const std::vector<uint32_t>& m = calls[1].args;
  // The fraction scale is a little above 1/65536, so 0x8000 gives 0.50000036 and, added to -1 in
  // element 2, -0.49999964.
  EXPECT_EQ(m[0], 0x3F000006u) << "0.50000036";
  EXPECT_EQ(m[1], 0x3F7FFF0Cu) << "0.99998546";
  EXPECT_EQ(m[2], 0xBEFFFFF4u) << "-0.49999964";
  EXPECT_EQ(m[3], 0x37800006u) << "the fraction scale itself";
  EXPECT_EQ(m[4], 0xC175554Fu) << "-15.333327, not 0xC1755550";
  EXPECT_EQ(m[5], FloatBits(7.0f));
  EXPECT_EQ(m[6], 0xBF7554FFu) << "-0.95832819, not 0xBF755500";
  EXPECT_EQ(m[8], 0x3F8AAB01u) << "1.0833436, not 0x3F8AAB00";
  EXPECT_EQ(m[9], 0x417AAAB1u) << "15.666673, not 0x417AAAB0";
  EXPECT_EQ(m[7], FloatBits(-32768.0f));
  // The translation arrives at the same indices it had in the record, so the elements are passed
  // on without transposing.
  EXPECT_EQ(m[12], FloatBits(100.0f));
  EXPECT_EQ(m[13], FloatBits(-200.0f));
  EXPECT_EQ(m[14], FloatBits(300.0f));
  EXPECT_EQ(m[15], FloatBits(1.0f));
}

TEST_F(MatricesTest, TheParameterByteSelectsStackPushAndLoadOrMultiply) {
  const int16_t integers[16] = {2};
  const uint16_t fractions[16] = {};
  WriteMatrix(0x8000, integers, fractions);
  struct Case {
    uint32_t parameters;
    std::vector<std::string> calls;
    uint32_t mode;
  };
  // Bit 0 picks projection over model-view, bit 1 load over multiply, and bit 2 adds a push. So
  // 0x05 pushes the projection stack and multiplies. The last case sets the five upper bits as
  // well, and they change nothing.
  const Case cases[] = {
      {0x07, {"glMatrixMode", "glPushMatrix", "glLoadMatrixf"}, GL_PROJECTION},
      {0x00, {"glMatrixMode", "glMultMatrixf"}, GL_MODELVIEW},
      {0x05, {"glMatrixMode", "glPushMatrix", "glMultMatrixf"}, GL_PROJECTION},
      {0x02, {"glMatrixMode", "glLoadMatrixf"}, GL_MODELVIEW},
      {0xF8 | 0x06, {"glMatrixMode", "glPushMatrix", "glLoadMatrixf"}, GL_MODELVIEW},
  };
  for (const Case& c : cases) {
    const std::vector<GLCall> calls = CallsOf({gbi_mtx(c.parameters, 0x8000)});
    std::vector<std::string> names;
    for (const GLCall& call : calls) names.push_back(call.name);
    EXPECT_EQ(names, c.calls) << c.parameters;
    EXPECT_EQ(calls[0].args, std::vector<uint32_t>{c.mode});
  }
}

TEST_F(MatricesTest, TheLengthFieldOfG_MTXChangesNothing) {
  const int16_t integers[16] = {3};
  const uint16_t fractions[16] = {};
  WriteMatrix(0x8000, integers, fractions);
  const std::vector<GLCall> standard = CallsOf({gbi_mtx(G_MTX_LOAD, 0x8000)});
  // The same command with 0x1234 in the low 16 bits of w0 must give identical calls, so the
  // handler reads a full matrix whatever length is stated.
  EXPECT_EQ(CallsOf({gbi_command((G_MTX << 24) | (G_MTX_LOAD << 16) | 0x1234, 0x8000)}), standard);
}

TEST_F(MatricesTest, TheMatrixIsReadThroughItsSegment) {
  const int16_t integers[16] = {5};
  const uint16_t fractions[16] = {};
  WriteMatrix(0x9040, integers, fractions);
  const std::vector<GLCall> calls = CallsOf({gbi_segment(4, 0x9000), gbi_mtx(G_MTX_LOAD, gbi_segmented(4, 0x40))});
  // The segment command makes no GL call, so index 1 is still the load. Its first element comes
  // from 0x9000 + 0x40.
  EXPECT_EQ(calls[1].args[0], FloatBits(5.0f));
}

TEST_F(MatricesTest, PopMatrixTakesTheStackFromBitZeroAlone) {
  // 0x40 and 0x41 show that a higher bit has no say in the choice of stack. The pop is passed on
  // although the test pushed nothing.
  for (uint32_t w1 : {1u, 0u, 0x40u, 0x41u}) {
    const uint32_t mode = (w1 & 1) ? GL_PROJECTION : GL_MODELVIEW;
    EXPECT_EQ(CallsOf({gbi_command(G_POPMTX << 24, w1)}),
              (std::vector<GLCall>{{"glMatrixMode", {mode}}, {"glPopMatrix", {}}}))
        << w1;
  }
}
