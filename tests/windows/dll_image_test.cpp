// The DLL as the loader maps it: its export directory, its imports, its
// exports found by name.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "windows_plugin_fixture.h"

namespace {
const std::vector<std::string> InterfaceExports = {
    "CaptureScreen", "ChangeWindow", "CloseDLL",        "DllAbout",    "DllConfig",      "DllTest",   "DrawScreen",
    "GetDllInfo",    "InitiateGFX",  "MoveScreen",      "ProcessDList", "ProcessRDPList", "RomClosed", "RomOpen",
    "SetCommandTrace", "ShowCFB",    "UpdateScreen",    "ViStatusChanged", "ViWidthChanged"};

struct ImageView {
  explicit ImageView(HMODULE module) : base(reinterpret_cast<const uint8_t*>(module)) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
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
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

HMODULE LoadedPlugin() { return GetModuleHandleA(PluginFileName); }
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
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  EXPECT_STREQ(image.At<char>(exports->Name), PluginFileName);

  std::vector<std::string> names;
  const DWORD* nameTable = image.At<DWORD>(exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(image.At<char>(nameTable[i]));
  EXPECT_EQ(names, InterfaceExports);  // the table is sorted, as the loader needs
  EXPECT_EQ(exports->NumberOfFunctions, InterfaceExports.size());
}

TEST_F(WindowsDllImage, GetProcAddressFindsEveryExport) {
  for (const std::string& name : InterfaceExports) {
    EXPECT_NE(GetProcAddress(LoadedPlugin(), name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(GetProcAddress(LoadedPlugin(), "DllMain"), nullptr) << "the module entry is not an export";
}

TEST_F(WindowsDllImage, ImportsOnlySystemDlls) {
  ImageView image(LoadedPlugin());
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "msvcrt.dll"};
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(directory.VirtualAddress, 0u);
  std::set<std::string> imported;
  for (const auto* entry = image.At<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress); entry->Name; ++entry) {
    imported.insert(Lower(image.At<char>(entry->Name)));
  }
  for (const std::string& name : imported) EXPECT_TRUE(system.count(name)) << name << " is not a system DLL";
  EXPECT_TRUE(imported.count("opengl32.dll"));
  EXPECT_TRUE(imported.count("user32.dll"));
  EXPECT_TRUE(imported.count("gdi32.dll"));
  EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}
