/*
 * Checks how vertices are loaded into slots and how consecutive triangle commands are gathered
 * into glBegin/glEnd batches. A batch is drawn when another command ends the run or when it
 * reaches 32 triangles, and a full batch also shows a message box. SetUp writes vertices whose x
 * equals their number, so the helpers can read slots back from the recorded calls. Loading runs a
 * task of its own, so the recordings have to be cleared between loading and the list under test.
 */
#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

class TrianglesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
    // Slot n holds vertex (n, 2n, 3n) with colour (n, 0, 255 - n).
    for (int slot = 0; slot < 32; ++slot) {
      uint32_t words[GBI_VTX_WORDS];
      gbi_encode_vtx(int16_t(slot), int16_t(2 * slot), int16_t(3 * slot), uint8_t(slot), 0, uint8_t(255 - slot), 255,
                     words);
      WriteWords(0x8000 + 16 * slot, words, GBI_VTX_WORDS);
    }
  }
  // A load covers at most 16 slots here, so two are used: slots 0 to 15, then 15 to 30 from
  // 0x80F0, the address of vertex 15. Slot 15 gets the same record twice, and slot 31 stays
  // unfilled.
  void LoadAllSlots() { Run({gbi_vtx(0, 16, 0x8000), gbi_vtx(15, 16, 0x80F0), gbi_enddl()}); }

  // The slot each glVertex3f drew, from its x coordinate.
  static std::vector<int> DrawnSlots() {
    std::vector<int> slots;
    for (const GLCall& call : Calls()) {
      if (call.name == "glVertex3f") slots.push_back(int(std::bit_cast<float>(call.args[0])));
    }
    return slots;
  }
  // Batch sizes in triangles, "box" for a message, and the names of other calls.
  static std::vector<std::string> Outline() {
    std::vector<std::string> outline;
    size_t next = 0;
    int vertices = 0;
    const std::vector<size_t>& boxes = FakeWindow().glCallsBeforeMessage;
    // Counting starts after the depth clear that opens a task. The index runs one past the last
    // call so that a box shown after it is still listed; such a box has a position equal to
    // Calls().size().
    for (size_t i = DepthClear().size(); i <= Calls().size(); ++i) {
      while (next < boxes.size() && boxes[next] == i) outline.push_back("box"), ++next;
      if (i == Calls().size()) break;
      const std::string& name = Calls()[i].name;
      if (name == "glBegin") vertices = 0;
      else if (name == "glVertex3f") ++vertices;
      else if (name == "glEnd") outline.push_back(std::to_string(vertices / 3));
      else if (name != "glColor3f" && name != "glNormal3f") outline.push_back(name);
    }
    return outline;
  }
  static std::vector<GbiCommand> Triangles(int count) {
    std::vector<GbiCommand> list;
    for (int i = 0; i < count; ++i) list.push_back(gbi_tri1(0, 1, 2, 0));
    return list;
  }
};

TEST_F(TrianglesTest, OneTriangleIsDrawnBeforeTheCommandAfterIt) {
  LoadAllSlots();
  ClearRecordedGLCalls();
  // The scissor must come after the triangle, or drawing would be clipped by a state set later in
  // the list.
  Run({gbi_tri1(0, 1, 2, 0), gbi_setscissor(0, 0, 1, 1), gbi_enddl()});
  EXPECT_EQ(Outline(), (std::vector<std::string>{"1", "glScissor"}));
  std::vector<std::string> names;
  for (const GLCall& call : TaskCalls()) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"glBegin", "glColor3f", "glVertex3f", "glColor3f", "glVertex3f",
                                             "glColor3f", "glVertex3f", "glEnd", "glScissor"}));
  EXPECT_EQ(TaskCalls()[0].args, std::vector<uint32_t>{GL_TRIANGLES});
}

TEST_F(TrianglesTest, IndexBytesAreSlotsTimesTenAndTheFlagChangesNothing) {
  LoadAllSlots();
  ClearRecordedGLCalls();
  // Each index byte is divided by ten with the remainder dropped: 0x0A and 0x14 are slots 1 and 2,
  // while 0x0F, 0x13 and 0xFF (15, 19 and 255) give 1, 1 and 25. The top byte, here 0, 1 and 2, is
  // the flag.
  Run({gbi_command(G_TRI1 << 24, 0x00000A14), gbi_command(G_TRI1 << 24, 0x010F13FF),
       gbi_command(G_TRI1 << 24, 0x02140A00), gbi_enddl()});
  EXPECT_EQ(DrawnSlots(), (std::vector<int>{0, 1, 2, 1, 1, 25, 2, 1, 0}));
}

TEST_F(TrianglesTest, G_VTXFillsItsSlotsRawAndTheRestKeepTheirValues) {
  // Slots 15 to 30 receive vertices 0 to 15, so slot 16 holds the record from 0x8010. The second
  // load copies that same record to slot 0, and slot 16 must still match it afterwards.
  Run({gbi_vtx(15, 16, 0x8000), gbi_enddl()});
  EXPECT_EQ(std::memcmp(State.VertexBuffer[15], rdram.data() + 0x8000, 16 * 16), 0);
  EXPECT_EQ(State.VertexBuffer[14][0], 0) << "slot 14 untouched";
  EXPECT_EQ(State.VertexBuffer[31][0], 0) << "slot 31 untouched";
  Run({gbi_vtx(0, 1, 0x8010), gbi_enddl()});
  EXPECT_EQ(std::memcmp(State.VertexBuffer[0], rdram.data() + 0x8010, 16), 0);
  EXPECT_EQ(std::memcmp(State.VertexBuffer[16], rdram.data() + 0x8010, 16), 0) << "slot 16 keeps the first load";
}

TEST_F(TrianglesTest, UnlitVerticesSendColoursLitOnesNormals) {
  uint32_t words[GBI_VTX_WORDS];
  // The coordinates are the limits of a signed 16-bit value and must reach GL unscaled with their
  // sign.
  gbi_encode_vtx(-32768, 32767, -1, 255, 128, 0, 7, words);
  WriteWords(0x9000, words, GBI_VTX_WORDS);
  gbi_encode_vtx(1, 2, 3, 0x7F, 0x80, 0x00, 7, words);
  WriteWords(0x9010, words, GBI_VTX_WORDS);
  ClearRecordedGLCalls();
  Run({gbi_vtx(0, 2, 0x9000), gbi_tri1(0, 0, 0, 0), gbi_setgeometrymode(G_LIGHTING), gbi_tri1(1, 1, 1, 0),
       gbi_enddl()});
  const std::vector<GLCall> calls = TaskCalls();
  // Unlit colour bytes are unsigned, and 255 comes out two float steps above 1. With lighting on,
  // the same three bytes are signed and divided by 128: 0x7F gives 0.9921875 and 0x80 gives -1.
  // The fourth byte, 7, is not sent in either case.
  EXPECT_EQ(calls[1], (GLCall{"glColor3f", {0x3F800002, 0x3F008083, 0}}));
  EXPECT_EQ(calls[2], (GLCall{"glVertex3f", {FloatBits(-32768.0f), FloatBits(32767.0f), FloatBits(-1.0f)}}));
  // The normal is found by name, so the test does not depend on how many calls the change of
  // geometry mode makes.
  const auto normal = std::find_if(calls.begin(), calls.end(), [](const GLCall& c) { return c.name == "glNormal3f"; });
  ASSERT_NE(normal, calls.end());
  EXPECT_EQ(*normal, (GLCall{"glNormal3f", {FloatBits(0.9921875f), FloatBits(-1.0f), 0}}));
  EXPECT_EQ(*(normal + 1), (GLCall{"glVertex3f", {FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f)}}));
}

TEST_F(TrianglesTest, AnUnfilledSlotIsABlackVertexAtTheOrigin) {
  ClearRecordedGLCalls();
  // Slot 25 is the highest an index byte can reach, since 255 / 10 is 25. Nothing has been loaded,
  // so its zero bytes give a zero position and colour.
  Run({gbi_tri1(31 - 6, 25, 25, 0), gbi_enddl()});
  EXPECT_EQ(TaskCalls()[1], (GLCall{"glColor3f", {0, 0, 0}}));
  EXPECT_EQ(TaskCalls()[2], (GLCall{"glVertex3f", {0, 0, 0}}));
}

TEST_F(TrianglesTest, LongRunsAreBatchedByThirtyTwoWithABoxAtEachFullBatch) {
  LoadAllSlots();
  struct Case {
    int triangles;
    std::vector<std::string> outline;
  };
  // The box belongs to the batch becoming full, not to a triangle that no longer fits: 32
  // triangles already show it and 31 do not. A run of exactly 64 leaves no empty batch behind.
  const std::vector<Case> cases = {
      {31, {"31", "glScissor"}},
      {32, {"box", "32", "glScissor"}},
      {33, {"box", "32", "1", "glScissor"}},
      {64, {"box", "32", "box", "32", "glScissor"}},
      {65, {"box", "32", "box", "32", "1", "glScissor"}},
  };
  for (const Case& c : cases) {
    ClearRecordedGLCalls();
    // Box positions count recorded GL calls, so both recordings are reset together.
    ResetFakeWindow();
    std::vector<GbiCommand> list = Triangles(c.triangles);
    list.push_back(gbi_setscissor(0, 0, 1, 1));
    list.push_back(gbi_enddl());
    Run(list);
    EXPECT_EQ(Outline(), c.outline) << c.triangles;
    for (const ShownMessage& message : FakeWindow().messages) {
      EXPECT_EQ(message, (ShownMessage{"Triangle limit hit!", "Message", 0x00, reinterpret_cast<void*>(0x1234)}));
    }
  }
}

TEST_F(TrianglesTest, ARunEndingInEndDLInsideANestedListResumesTheOuterList) {
  LoadAllSlots();
  std::vector<GbiCommand> nested = Triangles(2);
  nested.push_back(gbi_enddl());
  WriteList(0x6000, nested);
  ClearRecordedGLCalls();
  // The G_ENDDL that ends the run must still return to the caller. If it ended the task or were
  // lost, the outer glScissor would be missing or the depth would not come back to 0.
  Run({gbi_dl_call(0x6000), gbi_setscissor(0, 0, 1, 1), gbi_enddl()});
  EXPECT_EQ(Outline(), (std::vector<std::string>{"2", "glScissor"}));
  EXPECT_EQ(State.DListDepth, 0);
  EXPECT_EQ(State.DListDone, 1u);
}

TEST_F(TrianglesTest, ARunEndingTheTaskAtLevelZeroStopsTheLoop) {
  LoadAllSlots();
  std::vector<GbiCommand> list = Triangles(3);
  list.push_back(gbi_enddl());
  // This command lies beyond the end of the list and would appear in the outline if the loop went
  // on after drawing the run.
  list.push_back(gbi_setscissor(0, 0, 1, 1));
  ClearRecordedGLCalls();
  Run(list);
  EXPECT_EQ(Outline(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
}
