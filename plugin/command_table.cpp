#include "plugin/command_table.h"

#include "dlist/display_list.h"
#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "geometry/lighting.h"
#include "geometry/matrices.h"
#include "geometry/triangles.h"
#include "output/screen_commands.h"

// A command that the description says the plugin acts on has its handler,
// G_NAME_Handler (declared in its subsystem's header), in its slot; the
// others only advance.
#define GBI_SLOT_GBI_HANDLED(name) table[name] = name##_Handler;
#define GBI_SLOT_GBI_SKIPPED(name)
#define GBI_SLOT(name, byte, handled, record) GBI_SLOT_##handled(name)

void BuildCommandTable() {
  CommandHandler* table = State.CommandTable;
  for (int slot = 0x00; slot <= 0xFF; ++slot) table[slot] = NoOpCommand;
  GBI_COMMANDS(GBI_SLOT)
  State.DirtyFlags = 0xFFFFFFFF;
}
