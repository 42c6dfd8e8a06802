// The exports through which debuggers, the replay tool and the tests read
// what the plugin keeps, in every build: they copy state and change nothing.
#include <cstring>
#include <type_traits>

#include "dlist/plugin_state.h"
#include "interface/plugin_interface.h"

// A kept value's copy: an array is held with the exported record's
// dimensions exactly (the interface writes them as numbers, the state as
// the command set's), a number in no more bytes than it is exported in.
template <typename Kept, typename Held>
void CopyKept(Kept& kept, const Held& held) {
  if constexpr (std::is_array_v<Kept>) {
    static_assert(std::is_same_v<Kept, Held>);
    std::memcpy(&kept, &held, sizeof kept);
  } else {
    static_assert(std::is_same_v<Kept, Held> ||
                  (std::is_integral_v<Held> && std::is_unsigned_v<Held> && sizeof(Held) <= sizeof(Kept)));
    kept = held;
  }
}

void CopyKept(uint16_t (&kept)[4], const PictureArea& held) {
  kept[0] = held.X;
  kept[1] = held.Y;
  kept[2] = held.Width;
  kept[3] = held.Height;
}

PLUGIN_EXPORT void PLUGIN_CALL GetTaskReport(TaskReport* report) {
  if (report) *report = State.Report;
}

PLUGIN_EXPORT void PLUGIN_CALL GetExpectedGLState(ExpectedGLState* state) {
  if (state) *state = State.GLExpected;
}

PLUGIN_EXPORT void PLUGIN_CALL GetDisplayListState(DisplayListState* state) {
  if (!state) return;
  *state = DisplayListState{};
#define KEPT_VALUE_COPY(name, type, extent, held) CopyKept(state->name, State.held);
  DISPLAY_LIST_KEPT_VALUES(KEPT_VALUE_COPY)
#undef KEPT_VALUE_COPY
}
