/*
 * Loads a plugin library, fills a table of its exports and hands it pointers to memory and
 * registers that this object owns. Load must succeed before any call that goes through the
 * exports, and Initiate must run before a task so the plugin has those pointers. A task then goes
 * from words stored in RDRAM, through the list address in DMEM, to ProcessDList. The pointers are
 * raw, so the host must outlive the plugin's use of them and its vectors must not be resized.
 */
#include "host/bundled_host.h"

#include <cstring>

#include "dlist/gl_api.h"
#include "host/plugin_library.h"
#include "host/swapped_memory.h"

namespace {
// The callback takes no argument that could name a host, so these are shared by all hosts in the
// process, and the register watched is that of the last one initiated. The count is not reset
// between games or tasks; compare it before and after.
int checkInterruptsCalls = 0;
const uint32_t* interruptRegister = nullptr;
uint32_t interruptAtLastCheck = 0;

void PLUGIN_CALL CountCheckInterrupts() {
  ++checkInterruptsCalls;
  interruptAtLastCheck = interruptRegister ? *interruptRegister : 0;
}
}  // namespace

BundledHost::BundledHost(uint32_t rdramSize)
    : rdram_(rdramSize), dmem_(0x1000), romHeader_(0x40), imem_(0x1000) {}

BundledHost::~BundledHost() {
  if (library_) ClosePluginLibrary(library_);
}

bool BundledHost::Load(const std::string& path) {
  library_ = OpenPluginLibrary(path, error_);
  if (!library_) return false;
  struct Entry {
    const char* name;
    void** slot;
  };
  const Entry entries[] = {
      {"GetDllInfo", reinterpret_cast<void**>(&exports_.GetDllInfo)},
      {"DllAbout", reinterpret_cast<void**>(&exports_.DllAbout)},
      {"InitiateGFX", reinterpret_cast<void**>(&exports_.InitiateGFX)},
      {"RomOpen", reinterpret_cast<void**>(&exports_.RomOpen)},
      {"RomClosed", reinterpret_cast<void**>(&exports_.RomClosed)},
      {"ProcessDList", reinterpret_cast<void**>(&exports_.ProcessDList)},
      {"UpdateScreen", reinterpret_cast<void**>(&exports_.UpdateScreen)},
      {"ViWidthChanged", reinterpret_cast<void**>(&exports_.ViWidthChanged)},
  };
  // Stops at the first missing export. The library then stays open, for the destructor to close,
  // and the slots after the missing one stay null.
  for (const Entry& entry : entries) {
    *entry.slot = PluginSymbol(library_, entry.name);
    if (!*entry.slot) {
      error_ = std::string("the plugin does not export ") + entry.name;
      // The other build of the same plugin, for the emulator's own interface.
      if (PluginSymbol(library_, "PluginStartup")) {
        error_ += ": " + path + " is the plugin built for mupen64plus, which only the emulator loads; give "
                  "vexto-opengl.so, the build for the classic plugin interface";
      }
      return false;
    }
  }
  return true;
}

void* BundledHost::Symbol(const char* name) const { return library_ ? PluginSymbol(library_, name) : nullptr; }

PluginBool BundledHost::Initiate(WindowHandle window) {
  GFX_INFO info{};
  info.hWnd = window;
  info.MemoryBswaped = 1;
  info.HEADER = romHeader_.data();
  info.RDRAM = rdram_.data();
  info.DMEM = dmem_.data();
  info.IMEM = imem_.data();
  info.MI_INTR_REG = &miInterrupt_;
  // These 21 registers each get a word of their own in otherRegisters_, which has 24, so a write
  // to one does not show up in another. The video width and the interrupt register have named
  // members because the host sets or reads them.
  uint32_t** others[] = {&info.DPC_START_REG,  &info.DPC_END_REG,     &info.DPC_CURRENT_REG,
                         &info.DPC_STATUS_REG, &info.DPC_CLOCK_REG,   &info.DPC_BUFBUSY_REG,
                         &info.DPC_PIPEBUSY_REG, &info.DPC_TMEM_REG,  &info.VI_STATUS_REG,
                         &info.VI_ORIGIN_REG,  &info.VI_INTR_REG,     &info.VI_V_CURRENT_LINE_REG,
                         &info.VI_TIMING_REG,  &info.VI_V_SYNC_REG,   &info.VI_H_SYNC_REG,
                         &info.VI_LEAP_REG,    &info.VI_H_START_REG,  &info.VI_V_START_REG,
                         &info.VI_V_BURST_REG, &info.VI_X_SCALE_REG,  &info.VI_Y_SCALE_REG};
  int next = 0;
  for (uint32_t** field : others) *field = &otherRegisters_[next++];
  info.VI_WIDTH_REG = &viWidth_;
  info.CheckInterrupts = CountCheckInterrupts;
  // Set before the call into the plugin, so that a CheckInterrupts made during InitiateGFX already
  // reads this host's register.
  interruptRegister = &miInterrupt_;
  return exports_.InitiateGFX(info);
}

void BundledHost::StartGame(WindowHandle window) {
  PLUGIN_INFO info;
  exports_.GetDllInfo(&info);
  Initiate(window);
  exports_.RomOpen();
}

void BundledHost::SetViWidth(uint32_t width) {
  // ViWidthChanged carries no value, so the register behind VI_WIDTH_REG must hold the new width
  // before the plugin is told.
  viWidth_ = width;
  exports_.ViWidthChanged();
}

void BundledHost::RunTask(uint32_t dataPtr) {
  // ProcessDList takes no arguments; the list address reaches the plugin through this DMEM word.
  // The other words of DMEM keep what they held, and the list itself must already be in RDRAM.
  StoreEmulatedWord(dmem_.data(), TaskDataPtrOffset, dataPtr);
  exports_.ProcessDList();
}

std::vector<uint8_t> BundledHost::ReadFrame() const {
  std::vector<uint8_t> pixels(FrameWidth * FrameHeightPixels * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, FrameWidth, FrameHeightPixels, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void BundledHost::Present() { exports_.UpdateScreen(); }

void BundledHost::CloseGame() { exports_.RomClosed(); }

void BundledHost::WriteWord(uint32_t address, uint32_t word) { StoreEmulatedWord(rdram_.data(), address, word); }

void BundledHost::WriteWords(uint32_t address, const uint32_t* words, uint32_t count) {
  StoreEmulatedWords(rdram_.data(), address, words, count);
}

uint32_t BundledHost::WriteCommands(uint32_t address, const std::vector<GbiCommand>& commands) {
  return StoreCommands(rdram_.data(), address, commands);
}

uint32_t BundledHost::ReadWord(uint32_t address) const { return LoadEmulatedWord(rdram_.data(), address); }

int BundledHost::CheckInterruptsCalls() { return checkInterruptsCalls; }

// The register as it stood during the last callback, whatever has changed it since; 0 until the
// first callback.
uint32_t BundledHost::MiInterruptAtLastCheck() { return interruptAtLastCheck; }
