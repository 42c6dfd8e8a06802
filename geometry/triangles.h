// The vertex buffer and the triangle batches.
#pragma once

void G_VTX_Handler();
void G_TRI1_Handler();
void FlushTriangles();
