/*
 * Plays a capture's events in order against a loaded plugin. ReplayCaptureFile makes the host and
 * loads the plugin; ReplayCapture then turns events into plugin calls, memory changes and hook
 * calls. The first RomOpen also starts the plugin and restores the carried state. A failed check
 * or a hook's refusal after that is kept in result, and the loop then ends so that tracing is
 * stopped and an open game closed.
 */
#include "replay/playback/capture_replay.h"

#include <algorithm>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
#include "host/display_list_encoder.h"
#include "host/swapped_memory.h"
#include "replay/playback/picture_readback.h"

namespace {
// Scratch areas in RDRAM for the list, lights and vertices; PreparationEnd bounds what is cleared
// afterwards.
constexpr uint32_t PreparationList = 0x1000;
constexpr uint32_t PreparationLights = 0x2000;
constexpr uint32_t PreparationVertices = 0x3000;
constexpr uint32_t PreparationEnd = 0x4000;

// The plugin's state from before the capture is put back through its own
// commands, in a task run before the first RomOpen: lights, vertices, light
// count, geometry mode, fill colour, then the segments (last, since the
// records above are addressed through segment 0), and the VI width.
void RestoreCarriedState(BundledHost& host, const CarriedState& state) {
  if (state == CarriedState{}) return;
  uint8_t* rdram = host.Rdram().data();
  std::vector<GbiCommand> list;
  for (uint32_t light = 0; light < 8; ++light) {
    // A light is 3 words, 12 bytes, placed every 16 bytes: light 2 goes to 0x2020.
    StoreEmulatedWords(rdram, PreparationLights + 16 * light, &state.lights[3 * light], 3);
    list.push_back(gbi_light(light, PreparationLights + 16 * light));
  }
  StoreEmulatedWords(rdram, PreparationVertices, state.vertices, 128);
  // Slots 0 to 30 are all that G_VTX can reach.
  list.push_back(gbi_vtx(0, 16, PreparationVertices));
  // One G_VTX loads at most 16 vertices, so the second starts at slot 15 and loads that slot
  // again: 0 to 15, then 15 to 30.
  list.push_back(gbi_vtx(15, 16, PreparationVertices + 15 * 16));
  list.push_back(gbi_numlights(state.lightCount));
  // Clearing all bits first makes the mode exactly the carried one, whatever the plugin started
  // with.
  list.push_back(gbi_cleargeometrymode(0xFFFFFFFF));
  list.push_back(gbi_setgeometrymode(state.geometryMode));
  list.push_back(gbi_setfillcolor(static_cast<uint16_t>(state.fillColor)));
  for (uint32_t segment = 0; segment < 16; ++segment) list.push_back(gbi_segment(segment, state.segments[segment]));
  list.push_back(gbi_enddl());
  host.WriteCommands(PreparationList, list);
  host.RunTask(PreparationList);
  // Removes the list and records, so the capture's own tasks don't find them in RDRAM.
  std::fill(rdram + PreparationList, rdram + PreparationEnd, 0);
  if (state.widthReported) host.SetViWidth(state.viWidth);
}
}  // namespace

ReplayResult ReplayCapture(BundledHost& host, const Capture& capture, const std::string& pluginPath,
                           const ReplayHooks& hooks, std::string* error) {
  bool started = false, open = false;
  size_t frame = 0;
  uint32_t viWidth = capture.carried.widthReported ? capture.carried.viWidth : 0;
  ReplayResult result = ReplayResult::Done;
  RgbaImage image;
  TellPluginLoaded(host, hooks);
  for (const CaptureEvent& event : capture.events) {
    switch (event.type) {
      case RomOpenRecord:
        // started stays true over later RomClosed records, so a second RomOpen doesn't initiate
        // the plugin or restore the state again.
        if (!started) {
          PLUGIN_INFO info;
          host.Exports().GetDllInfo(&info);
          host.Initiate();
          RestoreCarriedState(host, capture.carried);
          if (!TraceCommands(host, hooks, pluginPath, error)) return ReplayResult::PluginFailed;
          started = true;
        }
        host.Exports().RomOpen();
        open = true;
        if (hooks.framePresented && !PluginMadeContext(error)) result = ReplayResult::PluginFailed;
        break;
      case ViWidthRecord:
        host.SetViWidth(event.value);
        viWidth = event.value;
        break;
      case MemoryRecord:
        ApplyMemory(capture, event, host.Rdram().data());
        break;
      case ProcessDListRecord:
        if (hooks.taskStarts) hooks.taskStarts(frame, event.value, viWidth);
        // Cleared so that the test after the task sees an interrupt raised by this task, not an
        // earlier one.
        host.MiInterrupt() = 0;
        host.RunTask(event.value);
        ReportTaskEnd(host, hooks, frame);
        if (!(host.MiInterrupt() & MI_INTR_DP)) {
          *error = "the plugin did not raise the display-processor interrupt in frame " + std::to_string(frame + 1);
          result = ReplayResult::PluginFailed;
        }
        break;
      case UpdateScreenRecord:
        if (FrameWanted(hooks, frame)) {
          ReadPicture(&image);
          host.Present();
          if (!hooks.framePresented(frame, image)) result = ReplayResult::Stopped;
        } else {
          host.Present();
        }
        ++frame;
        break;
      case RomClosedRecord:
        host.CloseGame();
        open = false;
        break;
      default:
        break;
    }
    // The breaks above leave the switch; this one leaves the loop.
    if (result != ReplayResult::Done) break;
  }
  StopTracingCommands(host);
  // A capture may end, or be stopped, before its RomClosed record.
  if (open) host.CloseGame();
  return result;
}

ReplayResult ReplayCaptureFile(const Capture& capture, const std::string& pluginPath, const ReplayHooks& hooks,
                               std::string* error) {
  BundledHost host;
  if (!LoadPlugin(host, pluginPath, error)) return ReplayResult::PluginFailed;
  return ReplayCapture(host, capture, pluginPath, hooks, error);
}
