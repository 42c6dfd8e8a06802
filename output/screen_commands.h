// Viewport, lights' records, scissor box and filled rectangles.
#pragma once

#include <cstdint>

void G_MOVEMEM_Handler();
void G_SETSCISSOR_Handler();
void G_SETFILLCOLOR_Handler();
void G_FILLRECT_Handler();
// glViewport and glScissor, with the box kept as the plugin expects GL to hold it.
void SendViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void SendScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void DrawFillRect(float ulx, float uly, float lrx, float lry, float red, float green, float blue);
