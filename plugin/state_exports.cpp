// The exports through which debuggers, the replay tool and the tests read
// what the plugin keeps, in every build: they copy state and change nothing.
#include <cstring>
#include <type_traits>

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "interface/plugin_interface.h"

// The exported record's arrays hold what the state keeps, dimension for
// dimension; the interface writes its sizes as numbers, tied here to the
// command set's.
template <typename Array, size_t Rows, size_t Columns = 0>
constexpr bool Sized = std::extent_v<Array, 0> == Rows && std::extent_v<Array, 1> == Columns;
static_assert(Sized<decltype(DisplayListState::Lights), GBI_LIGHTS, GBI_LIGHT_BYTES / 4>);
static_assert(Sized<decltype(DisplayListState::Segments), GBI_SEGMENTS>);
static_assert(Sized<decltype(DisplayListState::Vertices), GBI_VERTEX_SLOTS, GBI_VTX_BYTES>);
static_assert(Sized<decltype(DisplayListState::ListStack), GBI_LIST_LEVELS>);
static_assert(sizeof DisplayListState::Lights == sizeof PluginState::LightTable &&
              sizeof DisplayListState::Segments == sizeof PluginState::SegmentTable &&
              sizeof DisplayListState::Vertices == sizeof PluginState::VertexBuffer &&
              sizeof DisplayListState::ListStack == sizeof PluginState::DListStack);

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
