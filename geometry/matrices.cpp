/*
 * Decodes fixed-point matrix records from RDRAM and applies them to GL's projection or model-view
 * stack. Both handlers select the stack through SelectStack, which keeps State.GLExpected in step
 * with GL, and both advance to the next command.
 */
#include "geometry/matrices.h"

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"

void ConvertMatrix(const uint8_t* record, float out[16]) {
  for (uint32_t k = 0; k < 16; ++k) {
    const int16_t integer = static_cast<int16_t>(SwappedHalf(record, GBI_MTX_WHOLE + 2 * k));
    const uint16_t fraction = SwappedHalf(record, GBI_MTX_FRACTIONS + 2 * k);
    // The fraction is unsigned and is added even to a negative whole part: -1.5 is stored as -2
    // and 0x8000.
    out[k] = static_cast<float>(fraction * static_cast<double>(MatrixFractionScale) + integer);
  }
}

static void SelectStack(bool projection) {
  const uint32_t mode = projection ? GL_PROJECTION : GL_MODELVIEW;
  glMatrixMode(mode);
  State.GLExpected.MatrixMode = mode;
}

void G_MTX_Handler() {
  const uint32_t parameters = gbi_parameter_byte(State.w0);
  const uint32_t address = ResolveSegmented(State.w1);
  if (RdramHolds(address, GBI_MTX_BYTES)) {
    NoteRecordRead(address, GBI_MTX_BYTES);
    float matrix[16];
    ConvertMatrix(State.HostInfo.RDRAM + address, matrix);
    SelectStack(parameters & G_MTX_PROJECTION);
    // The push must come first, so that the matrix being replaced or multiplied is the one a later
    // G_POPMTX restores.
    if (parameters & G_MTX_PUSH) glPushMatrix();
    if (parameters & G_MTX_LOAD) {
      glLoadMatrixf(matrix);
    } else {
      glMultMatrixf(matrix);
    }
  } else {
    NoteSkippedRecord(address);
  }
  AdvanceCommand();
}

void G_POPMTX_Handler() {
  SelectStack(State.w1 & 1);
  glPopMatrix();
  AdvanceCommand();
}
