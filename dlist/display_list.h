// The fetch-and-dispatch loop, segmented addresses and the control commands.
#pragma once

#include <cstdint>

void BuildCommandTable();
void RunDisplayList(uint32_t start);
void FetchCommand();
void AdvanceCommand();
uint32_t ResolveSegmented(uint32_t address);
void DispatchCommand();

void NoOpCommand();
void G_DL_Handler();
void G_ENDDL_Handler();
void G_MOVEWORD_Handler();
