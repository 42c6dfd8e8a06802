/*
 * Plays a capture back through a plugin. ReplayCaptureFile loads the plugin into a host of its
 * own, and ReplayCapture walks the events in order, turning them into host and plugin calls:
 * memory is applied to RDRAM, tasks are run, screens are presented. The first game or open event
 * starts the plugin and restores the state carried into the capture. The variable result steers
 * the walk: a value other than Done ends it, and the closing steps after the walk still run.
 */
#include "replay/playback/capture_replay.h"

#include <algorithm>
#include <cstring>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
#include "host/swapped_memory.h"
#include "replay/playback/picture_readback.h"

namespace {
// Scratch places in RDRAM for the preparation task, 0x1000 bytes apart; the stretch up to
// PreparationEnd is cleared once the task has run.
constexpr uint32_t PreparationList = 0x1000;
constexpr uint32_t PreparationLights = 0x2000;
constexpr uint32_t PreparationVertices = 0x3000;
constexpr uint32_t PreparationEnd = 0x4000;

// The plugin's state from before the capture is put back through its own
// commands, in a task run before the first RomOpen: lights, vertices, light
// count, geometry mode, fill colour, then the segments (last, since the
// records above are addressed through segment 0), and the VI width.
void RestoreCarriedState(BundledHost& host, const CarriedState& state) {
  // A state equal to the default has nothing to put back, so no task is run.
  if (state == CarriedState{}) return;
  uint8_t* rdram = host.Rdram().data();
  std::vector<GbiCommand> list;
  constexpr uint32_t lightWords = GBI_LIGHT_BYTES / 4;
  for (uint32_t light = 0; light < GBI_LIGHTS; ++light) {
    const uint32_t record = PreparationLights + GBI_LIGHT_RECORD_BYTES * light;
    StoreEmulatedWords(rdram, record, &state.lights[lightWords * light], lightWords);
    list.push_back(gbi_light(light, record));
  }
  StoreEmulatedWords(rdram, PreparationVertices, state.vertices, CarriedStateLayout::VertexWords);
  // Slots 0 to 30 are all that G_VTX can reach.
  list.push_back(gbi_vtx(0, 16, PreparationVertices));
  // The first load fills slots 0 to 15 and this one 15 to 30; slot 15 is loaded twice from the
  // same record.
  list.push_back(gbi_vtx(15, 16, PreparationVertices + 15 * GBI_VTX_BYTES));
  list.push_back(gbi_numlights(state.lightCount));
  // Setting the mode adds bits to those that stand, so all are cleared first to leave exactly the
  // carried ones.
  list.push_back(gbi_cleargeometrymode(0xFFFFFFFF));
  list.push_back(gbi_setgeometrymode(state.geometryMode));
  list.push_back(gbi_setfillcolor(static_cast<uint16_t>(state.fillColor)));
  for (uint32_t segment = 0; segment < GBI_SEGMENTS; ++segment) list.push_back(gbi_segment(segment, state.segments[segment]));
  list.push_back(gbi_enddl());
  host.WriteCommands(PreparationList, list);
  host.RunTask(PreparationList);
  // Leaves none of the preparation's list or records in RDRAM for the capture's own tasks to find.
  std::fill(rdram + PreparationList, rdram + PreparationEnd, 0);
  if (state.widthReported) host.SetViWidth(state.viWidth);
}
using SetCapturedGameExport = void(PLUGIN_CALL*)(const CapturedGame*);

// The ROM header as the game's record gives it: its CRCs and name.
void StoreRomHeader(BundledHost& host, const uint8_t* game) {
  uint8_t* header = host.RomHeader().data();
  // The record's big-endian words go through StoreEmulatedWord, which gives the header the word
  // order of emulated memory: the two CRCs at 0x10 and 0x14, the name from 0x20.
  for (uint32_t i = 0; i < 2; ++i) StoreEmulatedWord(header, 0x10 + 4 * i, GetBig32(game + GameRecordLayout::Crc1 + 4 * i));
  for (uint32_t i = 0; i < GameNameLength / 4; ++i) {
    StoreEmulatedWord(header, 0x20 + 4 * i, GetBig32(game + GameRecordLayout::GameName + 4 * i));
  }
}

// The window the game was captured in with the picture where it was, or
// the one asked for with the picture stretched over it, if it filled its
// window, else fitted (a picture of no size asks the plugin for its 4:3
// fit); returns the window's size.
WindowSize TellCapturedGame(BundledHost& host, const CapturedGameInfo& game, WindowSize asked) {
  const bool stretched = game.pictureX == 0 && game.pictureY == 0 && game.pictureWidth == game.windowWidth &&
                         game.pictureHeight == game.windowHeight;
  // A width of 0 means that no size was asked for.
  const bool resized = asked.width != 0;
  WindowSize window = resized ? asked : WindowSize{game.windowWidth, game.windowHeight};
  CapturedGame told{};
  told.RdramSize = game.rdramSize;
  told.WindowWidth = static_cast<uint16_t>(window.width);
  told.WindowHeight = static_cast<uint16_t>(window.height);
  if (resized) {
    // A picture that filled its 640 x 480 window becomes 1280 x 720 in a window of that size; one
    // that left borders is told as 0 x 0. The position stays 0 from the initialiser in both cases.
    told.PictureWidth = stretched ? told.WindowWidth : 0;
    told.PictureHeight = stretched ? told.WindowHeight : 0;
  } else {
    told.PictureX = static_cast<uint16_t>(game.pictureX);
    told.PictureY = static_cast<uint16_t>(game.pictureY);
    told.PictureWidth = static_cast<uint16_t>(game.pictureWidth);
    told.PictureHeight = static_cast<uint16_t>(game.pictureHeight);
  }
  std::memcpy(told.Host, game.host.data(), std::min(game.host.size(), sizeof told.Host));
  const auto setCapturedGame = reinterpret_cast<SetCapturedGameExport>(host.Symbol("SetCapturedGame"));
  // A plugin without this export cannot be told a window, so the default size is returned even
  // when another was asked for.
  if (!setCapturedGame) return {FrameWidth, FrameHeightPixels};
  setCapturedGame(&told);
  return window;
}

// Stands in for the game record when the capture's version is below 2. Its picture fills its
// window, so TellCapturedGame stretches it over the size asked for.
CapturedGameInfo Version1Game() {
  CapturedGameInfo game{};
  game.rdramSize = GBI_LARGEST_RDRAM;
  game.windowWidth = game.pictureWidth = FrameWidth;
  game.windowHeight = game.pictureHeight = FrameHeightPixels;
  return game;
}
}  // namespace

ReplayResult ReplayCapture(BundledHost& host, const Capture& capture, const std::string& pluginPath,
                           const ReplayHooks& hooks, std::string* error, WindowSize asked, Drawing drawing) {
  const bool drawn = drawing == Drawing::Frames;
  bool started = false, open = false;
  WindowSize window{FrameWidth, FrameHeightPixels};
  size_t frame = 0;
  uint32_t viWidth = capture.carried.widthReported ? capture.carried.viWidth : 0;
  ReplayResult result = ReplayResult::Done;
  RgbaImage image;
  TellPluginLoaded(host, hooks);
  SetPictureSize(window.width, window.height);
  const bool read = VisitCaptureEvents(capture, true, [&](const CaptureEvent& event) {
    const bool opening = event.type == GameRecord || event.type == RomOpenRecord;
    // Runs once, at whichever opening event comes first. The carried state goes in before RomOpen,
    // and tracing starts after it, so the hooks are not given the preparation commands.
    if (opening && !started) {
      PLUGIN_INFO info;
      host.Exports().GetDllInfo(&info);
      host.Initiate();
      RestoreCarriedState(host, capture.carried);
      started = true;
      if (!TraceCommands(host, hooks, pluginPath, error)) {
        result = ReplayResult::PluginFailed;
        return false;
      }
    }
    switch (event.type) {
      case GameRecord:
        StoreRomHeader(host, event.payload);
        window = TellCapturedGame(host, ReadGameRecord(event.payload), asked);
        SetPictureSize(window.width, window.height);
        break;
      case RomOpenRecord:
        if (capture.version < 2 && asked.width) window = TellCapturedGame(host, Version1Game(), asked);
        SetPictureSize(window.width, window.height);
        host.Exports().RomOpen();
        open = drawn;
        // Without drawing, the game is closed again at once; open stays false, so the end of the
        // replay does not close it a second time.
        if (!drawn) host.CloseGame();
        if (drawn && hooks.framePresented && !PluginMadeContext(error)) result = ReplayResult::PluginFailed;
        break;
      case ViWidthRecord:
        host.SetViWidth(event.value);
        viWidth = event.value;
        break;
      case MemoryRecord:
        ApplyMemory(event, host.Rdram().data());
        break;
      case ProcessDListRecord:
        StartTask(hooks, frame, event.value, viWidth);
        // Cleared before the task, so that the DP bit tested below can come only from this run.
        // The task's end is reported before that test, so a task that fails it is reported too.
        host.MiInterrupt() = 0;
        host.RunTask(event.value);
        ReportTaskEnd(host, hooks, frame);
        if (!(host.MiInterrupt() & MI_INTR_DP)) {
          *error = "the plugin did not raise the display-processor interrupt in frame " + std::to_string(frame + 1);
          result = ReplayResult::PluginFailed;
        }
        break;
      case UpdateScreenRecord:
        if (drawn && FrameWanted(hooks, frame)) {
          // The picture is read before Present and handed to the hook after it. The same image is
          // reused for the next frame, so a hook that keeps a picture must copy it.
          ReadPicture(&image);
          host.Present();
          if (!hooks.framePresented(frame, image)) result = ReplayResult::Stopped;
        } else {
          host.Present();
        }
        // Screens count whether or not their picture was wanted, so a task belongs to the frame
        // that the next screen update ends. The count starts at 0; messages add 1.
        ++frame;
        break;
      case RomClosedRecord:
        host.CloseGame();
        open = false;
        break;
      default:
        break;
    }
    return result == ReplayResult::Done;
  }, error);
  // A file changed under the replay is bad input, as damage found at first.
  if (!read && result == ReplayResult::Done) result = ReplayResult::Stopped;
  StopTracingCommands(host);
  // Reached with open still set when the walk ended before a close event, as when a hook stopped
  // it or a task failed.
  if (open) host.CloseGame();
  return result;
}

ReplayResult ReplayCaptureFile(const Capture& capture, const std::string& pluginPath, const ReplayHooks& hooks,
                               std::string* error, WindowSize window, Drawing drawing) {
  BundledHost host;
  if (!LoadPlugin(host, pluginPath, error)) return ReplayResult::PluginFailed;
  return ReplayCapture(host, capture, pluginPath, hooks, error, window, drawing);
}
