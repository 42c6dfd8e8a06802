// What the exports do, shared by every host interface: the native one
// (native_exports.cpp) and the adapters for other emulators' APIs.
#pragma once

#include <cstdint>

#include "dlist/plugin_state.h"
#include "interface/plugin_interface.h"

void FillPluginInfo(PLUGIN_INFO* info);
void KeepHostPointers(const HostPointers& host, uint32_t rdramSize);
// False when the render context could not be created.
bool OpenRom();
void CloseRom();
// Runs the task whose header is in DMEM, raises the display-processor
// interrupt and calls the host back.
void RunGraphicsTask();
void PresentScreen();
void ReadViWidth();
void ReplayCapturedGame(const CapturedGame* game);
