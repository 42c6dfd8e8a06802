// The geometry mode and the lights.
#pragma once

void G_SETGEOMETRYMODE_Handler();
void G_CLEARGEOMETRYMODE_Handler();
void UpdateLights();
