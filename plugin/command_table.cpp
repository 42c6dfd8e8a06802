#include "plugin/command_table.h"

#include "dlist/display_list.h"
#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "geometry/lighting.h"
#include "geometry/matrices.h"
#include "geometry/triangles.h"
#include "output/screen_commands.h"

void BuildCommandTable() {
  CommandHandler* table = State.CommandTable;

  for (int slot = 0x00; slot <= 0xBF; ++slot) table[slot] = NoOpCommand;
  table[G_MTX] = G_MTX_Handler;
  table[G_MOVEMEM] = G_MOVEMEM_Handler;
  table[G_VTX] = G_VTX_Handler;
  table[G_DL] = G_DL_Handler;
  table[G_CLEARGEOMETRYMODE] = G_CLEARGEOMETRYMODE_Handler;
  table[G_SETGEOMETRYMODE] = G_SETGEOMETRYMODE_Handler;
  table[G_ENDDL] = G_ENDDL_Handler;
  table[G_MOVEWORD] = G_MOVEWORD_Handler;
  table[G_POPMTX] = G_POPMTX_Handler;
  table[G_TRI1] = G_TRI1_Handler;
  State.DirtyFlags = 0xFFFFFFFF;

  for (int slot = 0xC0; slot <= 0xFF; ++slot) table[slot] = NoOpCommand;
  table[G_SETSCISSOR] = G_SETSCISSOR_Handler;
  table[G_FILLRECT] = G_FILLRECT_Handler;
  table[G_SETFILLCOLOR] = G_SETFILLCOLOR_Handler;
}
