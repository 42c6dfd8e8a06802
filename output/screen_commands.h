// Viewport, lights' records, scissor box and filled rectangles.
#pragma once

void G_MOVEMEM_Handler();
void G_SETSCISSOR_Handler();
void G_SETFILLCOLOR_Handler();
void G_FILLRECT_Handler();
void DrawFillRect(float ulx, float uly, float lrx, float lry, float red, float green, float blue);
