// The made-up command's handler: it keeps the address it was given.
#include "dlist/display_list.h"
#include "dlist/plugin_state.h"

void G_MADEUP_Handler() {
  State.MadeUpAddress = State.w1;
  AdvanceCommand();
}
