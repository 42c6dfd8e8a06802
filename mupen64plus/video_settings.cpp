#include "mupen64plus/video_settings.h"

#include <m64p_config.h>

#include "mupen64plus/core_function.h"

namespace {
constexpr const char* GeneralSection = "Video-General";
constexpr const char* OwnSection = "Video-Vexto";
// Its fraction grows when parameters are added; its whole number when old
// ones change meaning, and a section of another whole number is written anew.
constexpr float OwnSectionVersion = 1.1f;
constexpr VideoSettings Defaults = {640, 480, false, true, false, ""};

ptr_ConfigOpenSection OpenSection;
ptr_ConfigDeleteSection DeleteSection;
ptr_ConfigGetParameter GetParameter;
ptr_ConfigSetDefaultInt SetDefaultInt;
ptr_ConfigSetDefaultFloat SetDefaultFloat;
ptr_ConfigSetDefaultBool SetDefaultBool;
ptr_ConfigSetDefaultString SetDefaultString;
ptr_ConfigGetParamInt GetInt;
ptr_ConfigGetParamBool GetBool;
ptr_ConfigGetParamString GetString;
bool Bound;

// Video-General belongs to the emulator, which normally creates it; the
// defaults are those it uses.
void SetGeneralDefaults(m64p_handle section) {
  SetDefaultBool(section, "Fullscreen", Defaults.Fullscreen, "Full screen if True, a window if False");
  SetDefaultInt(section, "ScreenWidth", Defaults.ScreenWidth, "Width of the window or the full-screen mode, in pixels");
  SetDefaultInt(section, "ScreenHeight", Defaults.ScreenHeight,
                "Height of the window or the full-screen mode, in pixels");
  SetDefaultBool(section, "VerticalSync", Defaults.VerticalSync, "Wait for the vertical blank before showing a frame");
}

// Every parameter of the plugin's own section, Version first.
void SetOwnDefaults(m64p_handle section) {
  SetDefaultFloat(section, "Version", OwnSectionVersion, "Version of the parameters in this section");
  SetDefaultBool(section, "Stretch", Defaults.Stretch,
                 "Stretch the picture over the whole window instead of keeping the console's 4:3 shape between "
                 "black bars");
  SetDefaultString(section, "CaptureFile", Defaults.CaptureFile,
                   "File to record a capture of the run into, from the next game on, for vexto-replay; empty for "
                   "none. The environment variable VEXTO_CAPTURE, when set, comes first");
}

m64p_handle OpenOwnSection() {
  m64p_handle section = nullptr;
  if (OpenSection(OwnSection, &section) != M64ERR_SUCCESS) return nullptr;
  float version = 0;
  if (GetParameter(section, "Version", M64TYPE_FLOAT, &version, sizeof version) != M64ERR_SUCCESS) return section;
  if (static_cast<int>(version) == static_cast<int>(OwnSectionVersion)) return section;
  DeleteSection(OwnSection);
  return OpenSection(OwnSection, &section) == M64ERR_SUCCESS ? section : nullptr;
}
}  // namespace

void PrepareVideoSettings(void* coreLibrary) {
  Bound = LookUpCoreFunction(coreLibrary, "ConfigOpenSection", OpenSection) &&
          LookUpCoreFunction(coreLibrary, "ConfigDeleteSection", DeleteSection) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParameter", GetParameter) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultInt", SetDefaultInt) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultFloat", SetDefaultFloat) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultBool", SetDefaultBool) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultString", SetDefaultString) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamInt", GetInt) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamBool", GetBool) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamString", GetString);
  if (!Bound) return;
  m64p_handle general = nullptr;
  if (OpenSection(GeneralSection, &general) == M64ERR_SUCCESS) SetGeneralDefaults(general);
  if (m64p_handle own = OpenOwnSection()) SetOwnDefaults(own);
}

VideoSettings ReadVideoSettings() {
  VideoSettings settings = Defaults;
  if (!Bound) return settings;
  m64p_handle general = nullptr, own = nullptr;
  if (OpenSection(GeneralSection, &general) == M64ERR_SUCCESS) {
    settings.ScreenWidth = GetInt(general, "ScreenWidth");
    settings.ScreenHeight = GetInt(general, "ScreenHeight");
    settings.Fullscreen = GetBool(general, "Fullscreen");
    settings.VerticalSync = GetBool(general, "VerticalSync");
  }
  if (OpenSection(OwnSection, &own) == M64ERR_SUCCESS) {
    settings.Stretch = GetBool(own, "Stretch");
    const char* captureFile = GetString(own, "CaptureFile");
    settings.CaptureFile = captureFile ? captureFile : "";
  }
  if (!FitsAWindow(settings.ScreenWidth) || !FitsAWindow(settings.ScreenHeight)) {
    settings.ScreenWidth = Defaults.ScreenWidth;
    settings.ScreenHeight = Defaults.ScreenHeight;
  }
  return settings;
}
