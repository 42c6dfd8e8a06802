// The DLL as the loader maps it: its export directory, its imports, its
// exports found by name.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "windows_plugin_fixture.h"

namespace {
// In ascending byte order, because the test compares this list with the export name table element
// by element. A new export has to be inserted at its sorted place.
const std::vector<std::string> InterfaceExports = {
    "CaptureScreen", "ChangeWindow", "CloseDLL",        "DllAbout",    "DllConfig",      "DllTest",   "DrawScreen",
    "GetDisplayListState", "GetDllInfo",    "GetExpectedGLState", "GetTaskReport", "InitiateGFX",  "MoveScreen",      "ProcessDList", "ProcessRDPList", "RomClosed", "RomOpen",
    "SetCapturedGame", "SetCommandTrace", "ShowCFB",    "UpdateScreen",    "ViStatusChanged", "ViWidthChanged"};

// Reads the headers of a module already mapped into this process. The handle is the image's base
// address, so a relative virtual address is simply added to it, with no translation through the
// section table as a file on disk would need.
struct ImageView {
  explicit ImageView(HMODULE module) : base(reinterpret_cast<const uint8_t*>(module)) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The DOS header at the base gives the offset of the PE headers, read here in their 32-bit
    // layout.
    nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  }
  template <typename T>
  const T* At(DWORD rva) const {
    return reinterpret_cast<const T*>(base + rva);
  }
  const IMAGE_DATA_DIRECTORY& Directory(int index) const { return nt->OptionalHeader.DataDirectory[index]; }

  const uint8_t* base;
  const IMAGE_NT_HEADERS32* nt;
};

std::string Lower(std::string text) {
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Null if no module of that name is mapped. The call adds no reference, so there is nothing to
// release.
HMODULE LoadedPlugin() { return GetModuleHandleA(PluginFileName); }

// Calls function with the argument words pushed as a caller does and returns
// how many bytes of them the callee took off the stack itself: 0 for
// __cdecl, all of them for __stdcall.
__attribute__((noinline)) uint32_t BytesPoppedByCallee(FARPROC function, const std::vector<uint32_t>& words) {
  // Words are pushed from the last to the first, so the first argument ends up lowest on the
  // stack. There must be at least one word, since the loop pushes before it counts down.
  const uint32_t* last = words.data() + words.size() - 1;
  uint32_t count = static_cast<uint32_t>(words.size());
  uint32_t popped;
  // ebx keeps the stack pointer from before the pushes and edi the one after them; both are
  // registers a callee must preserve. For two words a cdecl function returns with the pointer at
  // edi, giving 0, while a stdcall one returns 8 bytes higher, giving 8. Restoring from ebx then
  // balances the stack in either case. The function's own return value in eax is overwritten.
  asm volatile(
      "movl %%esp, %%ebx\n\t"
      "1: pushl (%%esi)\n\t"
      "subl $4, %%esi\n\t"
      "decl %%ecx\n\t"
      "jnz 1b\n\t"
      "movl %%esp, %%edi\n\t"
      "call *%%eax\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%edi, %%eax\n\t"
      "movl %%ebx, %%esp\n\t"
      : "=a"(popped), "+c"(count), "+S"(last)
      : "a"(function)
      : "ebx", "edi", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
  return popped;
}
}  // namespace

using WindowsDllImage = WindowsPluginTest;

TEST_F(WindowsDllImage, IsA32BitDllLoadedFromItsFileName) {
  HMODULE module = LoadedPlugin();
  ASSERT_NE(module, nullptr);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  EXPECT_TRUE(std::string(path).ends_with(std::string("\\") + PluginFileName)) << path;
  ImageView image(module);
  EXPECT_EQ(image.nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(image.nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_NE(image.nt->OptionalHeader.AddressOfEntryPoint, 0u);
}

TEST_F(WindowsDllImage, ExportDirectoryNamesTheModuleAndEveryOperationUndecorated) {
  ImageView image(LoadedPlugin());
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  // An address of 0 means there is no directory, and the reads below would then interpret the DOS
  // header as one.
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  EXPECT_STREQ(image.At<char>(exports->Name), PluginFileName);

  std::vector<std::string> names;
  // Two steps of indirection: the field is the address of an array whose elements are themselves
  // relative addresses of the names.
  const DWORD* nameTable = image.At<DWORD>(exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(image.At<char>(nameTable[i]));
  EXPECT_EQ(names, InterfaceExports);  // the table is sorted, as the loader needs
  // As many functions as names, so nothing is exported by ordinal alone.
  EXPECT_EQ(exports->NumberOfFunctions, InterfaceExports.size());
}

TEST_F(WindowsDllImage, GetProcAddressFindsEveryExport) {
  for (const std::string& name : InterfaceExports) {
    EXPECT_NE(GetProcAddress(LoadedPlugin(), name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(GetProcAddress(LoadedPlugin(), "DllMain"), nullptr) << "the module entry is not an export";
}

TEST_F(WindowsDllImage, ExportsTakingArgumentsLeaveThemToTheCaller) {
  PLUGIN_INFO info{};
  // A pointer fits in one argument word because the process is 32-bit.
  const uint32_t infoAddress = reinterpret_cast<uintptr_t>(&info);
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
  };
  // One entry per export that takes arguments, with a word for each 4 bytes on the stack.
  // InitiateGFX takes its structure by value, so the whole GFX_INFO is pushed, as zeros.
  const Case cases[] = {
      {"GetDllInfo", {infoAddress}},
      {"InitiateGFX", std::vector<uint32_t>(sizeof(GFX_INFO) / 4, 0)},
      {"DllAbout", {0}},
      {"DllConfig", {0}},
      {"DllTest", {0}},
      {"CaptureScreen", {0}},
      {"MoveScreen", {10, 20}},
      {"SetCommandTrace", {0, 0}},
      {"GetTaskReport", {0}},
      {"GetExpectedGLState", {0}},
      {"GetDisplayListState", {0}},
      {"SetCapturedGame", {0}},
  };
  for (const Case& call : cases) {
    EXPECT_EQ(BytesPoppedByCallee(GetProcAddress(LoadedPlugin(), call.name), call.words), 0u) << call.name;
  }
  // Shows that the pushed words really arrived as arguments: GetDllInfo filled the structure
  // through the address it was given.
  EXPECT_EQ(info.Version, PluginInterfaceVersion);
}

TEST_F(WindowsDllImage, ImportsOnlySystemDlls) {
  ImageView image(LoadedPlugin());
  // In lower case to match Lower, as the case of names in the import table varies.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "msvcrt.dll"};
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(directory.VirtualAddress, 0u);
  std::set<std::string> imported;
  // The descriptor array carries no count; an entry whose Name is 0 ends it.
  for (const auto* entry = image.At<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress); entry->Name; ++entry) {
    imported.insert(Lower(image.At<char>(entry->Name)));
  }
  for (const std::string& name : imported) EXPECT_TRUE(system.count(name)) << name << " is not a system DLL";
  EXPECT_TRUE(imported.count("opengl32.dll"));
  EXPECT_TRUE(imported.count("user32.dll"));
  EXPECT_TRUE(imported.count("gdi32.dll"));
  // Delay-loaded DLLs are listed in a directory of their own, so the loop above would miss them.
  EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}
