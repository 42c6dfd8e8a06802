// The geometry mode and the lights.
#pragma once

#include <cstdint>

void G_SETGEOMETRYMODE_Handler();
void G_CLEARGEOMETRYMODE_Handler();
// G_MOVEMEM's light cases: light record entry (0 to 7) from RDRAM.
void CopyLightRecord(uint32_t entry, uint32_t address);
// Sends the lights to GL and clears LightsChanged.
void UpdateLights();
