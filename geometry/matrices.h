// G_MTX and G_POPMTX on GL's own matrix stacks.
#pragma once

#include <cstdint>

void G_MTX_Handler();
void G_POPMTX_Handler();

// The 16 floats handed to GL for a 64-byte fixed-point record in the swapped
// view.
void ConvertMatrix(const uint8_t* record, float out[16]);
