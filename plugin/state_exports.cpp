// The exports through which debuggers, the replay tool and the tests read
// what the plugin keeps, in every build: they copy state and change nothing.
#include <cstring>

#include "dlist/plugin_state.h"
#include "interface/plugin_interface.h"

PLUGIN_EXPORT void PLUGIN_CALL GetTaskReport(TaskReport* report) {
  if (report) *report = State.Report;
}

PLUGIN_EXPORT void PLUGIN_CALL GetExpectedGLState(ExpectedGLState* state) {
  if (state) *state = State.GLExpected;
}

PLUGIN_EXPORT void PLUGIN_CALL GetDisplayListState(DisplayListState* state) {
  if (!state) return;
  *state = DisplayListState{};
  state->GeometryMode = State.GeometryMode;
  state->LightCount = State.LightCount;
  std::memcpy(state->Lights, State.LightTable, sizeof state->Lights);
  std::memcpy(state->Segments, State.SegmentTable, sizeof state->Segments);
  std::memcpy(state->Vertices, State.VertexBuffer, sizeof state->Vertices);
  state->FillColor = State.FillColor;
  state->ListDepth = State.DListDepth;
  std::memcpy(state->ListStack, State.DListStack, sizeof state->ListStack);
  state->FrameHeight = State.FrameHeight;
  state->ScreenScale = State.ScreenScale;
  state->PictureStretch = State.PictureStretch;
  const PictureArea& picture = State.Picture;
  state->Picture[0] = picture.X;
  state->Picture[1] = picture.Y;
  state->Picture[2] = picture.Width;
  state->Picture[3] = picture.Height;
}
