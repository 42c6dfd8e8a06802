// A small emulator host: loads a plugin shared library and drives it through
// its exports only, in the order an emulator calls them. It owns word-swapped
// RDRAM and DMEM, the registers the plugin is given and a CheckInterrupts that
// counts its calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/plugin_interface.h"
#include "dlist/gbi.h"

struct PluginExports {
  void(PLUGIN_CALL* GetDllInfo)(PLUGIN_INFO*);
  void(PLUGIN_CALL* DllAbout)(WindowHandle);
  PluginBool(PLUGIN_CALL* InitiateGFX)(GFX_INFO);
  void(PLUGIN_CALL* RomOpen)();
  void(PLUGIN_CALL* RomClosed)();
  void(PLUGIN_CALL* ProcessDList)();
  void(PLUGIN_CALL* UpdateScreen)();
  void(PLUGIN_CALL* ViWidthChanged)();
};

inline constexpr uint32_t FrameWidth = 640;
inline constexpr uint32_t FrameHeightPixels = 480;

class BundledHost {
 public:
  explicit BundledHost(uint32_t rdramSize = GBI_LARGEST_RDRAM);
  ~BundledHost();
  BundledHost(const BundledHost&) = delete;
  BundledHost& operator=(const BundledHost&) = delete;

  // Loads the library and resolves its exports; false with Error() set when
  // it cannot.
  bool Load(const std::string& path);
  const std::string& Error() const { return error_; }
  const PluginExports& Exports() const { return exports_; }
  // Resolves any other export by name, null when there is none.
  void* Symbol(const char* name) const;

  // GetDllInfo, InitiateGFX and RomOpen, as an emulator starts a game.
  void StartGame(WindowHandle window = nullptr);
  // InitiateGFX alone, with this host's memories and registers.
  PluginBool Initiate(WindowHandle window = nullptr);
  void SetViWidth(uint32_t width);
  // Writes the task header and calls ProcessDList.
  void RunTask(uint32_t dataPtr);
  // Reads the frame drawn so far, bottom row first, 640 x 480 RGBA: call it
  // after a task and before Present.
  std::vector<uint8_t> ReadFrame() const { return ReadFrame(FrameWidth, FrameHeightPixels); }
  // The same for a window of another size.
  std::vector<uint8_t> ReadFrame(uint32_t width, uint32_t height) const;
  void Present();
  void CloseGame();

  // Emulated memory, in the console's byte order through the swapped view.
  void WriteWord(uint32_t address, uint32_t word);
  void WriteWords(uint32_t address, const uint32_t* words, uint32_t count);
  // Writes the commands one after another and returns the address after them.
  uint32_t WriteCommands(uint32_t address, const std::vector<GbiCommand>& commands);
  uint32_t ReadWord(uint32_t address) const;

  std::vector<uint8_t>& Rdram() { return rdram_; }
  std::vector<uint8_t>& Dmem() { return dmem_; }
  // The ROM header InitiateGFX hands over, word-swapped like RDRAM.
  std::vector<uint8_t>& RomHeader() { return romHeader_; }
  uint32_t& MiInterrupt() { return miInterrupt_; }
  static int CheckInterruptsCalls();
  static uint32_t MiInterruptAtLastCheck();

 private:
  void* library_ = nullptr;
  std::string error_;
  PluginExports exports_{};
  std::vector<uint8_t> rdram_;
  std::vector<uint8_t> dmem_;
  std::vector<uint8_t> romHeader_;
  std::vector<uint8_t> imem_;
  uint32_t miInterrupt_ = 0;
  uint32_t viWidth_ = 0;
  uint32_t otherRegisters_[24] = {};
};
