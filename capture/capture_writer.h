// Recording a live run into a capture file (capture_format.h): the host calls
// that change what is drawn, the state carried into the first RomOpen, and
// for each task the bytes of RDRAM it read that the file does not already
// hold. The host interface calls these at each export; with no capture asked
// for they return at once and allocate nothing.
#pragma once

#include <cstdint>

#include "interface/plugin_interface.h"

// Starts the capture when VEXTO_CAPTURE, or else the host's setting, names a
// file (or continues the one this run already writes), then records RomOpen.
void CaptureRomOpen();
// Each width read from the VI width register.
void CaptureViWidth(uint32_t width);
// After the task's list has run: the bytes it read, then the task.
void CaptureTask(uint32_t start);
// Ends the frame and writes it out, so the file is whole after every frame.
void CaptureUpdateScreen();
void CaptureRomClosed();

// The host's own command trace (SetCommandTrace); still called while a
// capture takes the trace for itself.
void SetHostCommandTrace(CommandTrace trace, void* context);
// The capture file named by the host's settings; null or empty for none.
void SetCaptureFileSetting(const char* path);
// Keeps the last frames of each game in memory (at most 2 x 32 MiB of
// records and two starts of at most 16 MiB each), from the next RomOpen on,
// beside the capture file, if one is asked for; 0 turns it off.
void SetCaptureRing(uint32_t frames);
bool CaptureRingOn();
// Writes the frames kept (between frames and twice as many) as a capture;
// false when none are kept or the file cannot be written.
bool SaveCaptureRing(const char* path);
// The program that runs the plugin, as game records name it.
void SetCaptureHost(const char* name);
// The file the game is captured into; null when it is not.
const char* CaptureFilePath();
