/*
 * Keeps the plugin's settings in the emulator core's configuration, through functions looked up by
 * name in the core library. PrepareVideoSettings must run first: it binds those functions, fills
 * in missing parameters and brings the plugin's own section to the current version.
 * ReadVideoSettings then takes a fresh copy of the values at each call, replacing those out of
 * range. One table of OwnParameter rows drives defaults, reading and rewriting alike, so a new
 * parameter needs a field, a default and a row. Bound guards every entry point that calls the
 * core: without the functions, reads give the defaults and writes do nothing.
 */
#include "mupen64plus/video_settings.h"

#include <m64p_config.h>
#include <m64p_types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mupen64plus/core_function.h"

namespace {
constexpr const char* GeneralSection = "Video-General";
// The log texts in PrepareOwnSection spell this name out again, so a change here must be made
// there too.
constexpr const char* OwnSection = "Video-Vexto";
// By name, so that a field added to VideoSettings moves no default.
constexpr VideoSettings Defaults = {
    .ScreenWidth = 640,
    .ScreenHeight = 480,
    .Fullscreen = false,
    .VerticalSync = true,
    .AspectRatio = AspectRatioKeep,
    .MultiSampling = 0,
    .ShowFPS = false,
    .ShowFPSInScreenshots = false,
    .CaptureFile = "",
    .CaptureSeconds = 0,
};

// Each row sets just one of the three member pointers, and the loops below branch on which one it
// is. The name is the key in the player's saved section, so renaming one loses its value unless
// RewriteOwnSection carries it over, as it does for OldStretch. A number's help is also its list
// of legal values (see IsAChoice).
constexpr OwnParameter PluginParameters[] = {
    {"AspectRatio", &VideoSettings::AspectRatio, nullptr, nullptr,
     "0=4:3 with black bars, 1=Stretched over the whole window"},
    {"MultiSampling", &VideoSettings::MultiSampling, nullptr, nullptr,
     "0=Off, 2=2 samples, 4=4 samples, 8=8 samples, 16=16 samples"},
    {"ShowFPS", nullptr, &VideoSettings::ShowFPS, nullptr,
     "Show the frames and vertical interrupts per second and the speed in per cent of the console's in a corner of "
     "the window"},
    {"ShowFPSInScreenshots", nullptr, &VideoSettings::ShowFPSInScreenshots, nullptr,
     "Screenshots show the frame counter too, when it is on"},
    {"CaptureFile", nullptr, nullptr, &VideoSettings::CaptureFile,
     "File to record a capture of the run into, from the next game on, for vexto-replay; empty for none. The "
     "environment variable VEXTO_CAPTURE, when set, comes first"},
    {"CaptureSeconds", &VideoSettings::CaptureSeconds, nullptr, nullptr,
     "0=Off, 10=The last 10 seconds, 30=The last 30 seconds, 60=The last 60 seconds"},
};

// Replaced by AspectRatio in version 1.2: a section older than that is read
// into it once.
constexpr const char* OldStretch = "Stretch";

ptr_ConfigOpenSection OpenSection;
ptr_ConfigDeleteSection DeleteSection;
ptr_ConfigGetParameter GetParameter;
ptr_ConfigGetParameterType GetParameterType;
ptr_ConfigSetParameter SetParameter;
ptr_ConfigSetDefaultInt SetDefaultInt;
ptr_ConfigSetDefaultFloat SetDefaultFloat;
ptr_ConfigSetDefaultBool SetDefaultBool;
ptr_ConfigSetDefaultString SetDefaultString;
ptr_ConfigGetParamInt GetInt;
ptr_ConfigGetParamBool GetBool;
ptr_ConfigGetParamString GetString;
// True only when all twelve functions above were found; nothing may call through them before that.
bool Bound;
ptr_ConfigGetUserDataPath GetUserDataPath;  // optional

// Video-General belongs to the emulator, which normally creates it; the
// defaults are those it uses.
void SetGeneralDefaults(m64p_handle section) {
  // The SetDefault functions write only a parameter that is not there yet, so values the player
  // has set stay.
  SetDefaultBool(section, "Fullscreen", Defaults.Fullscreen, "Full screen if True, a window if False");
  SetDefaultInt(section, "ScreenWidth", Defaults.ScreenWidth, "Width of the window or the full-screen mode, in pixels");
  SetDefaultInt(section, "ScreenHeight", Defaults.ScreenHeight,
                "Height of the window or the full-screen mode, in pixels");
  SetDefaultBool(section, "VerticalSync", Defaults.VerticalSync, "Wait for the vertical blank before showing a frame");
}

// Every parameter of the plugin's own section, Version first.
void SetOwnDefaults(m64p_handle section, std::span<const OwnParameter> parameters) {
  // An existing Version is left as it is by this call, which is why an upgrade has to delete the
  // section first.
  SetDefaultFloat(section, "Version", OwnSectionVersion, "Version of the parameters in this section");
  for (const OwnParameter& p : parameters) {
    if (p.number) SetDefaultInt(section, p.name, Defaults.*p.number, p.help);
    if (p.flag) SetDefaultBool(section, p.name, Defaults.*p.flag, p.help);
    if (p.text) SetDefaultString(section, p.name, Defaults.*p.text, p.help);
  }
}

// Whether the help's list "0=…, 1=…" offers the value.
bool IsAChoice(const char* help, int value) {
  // Each item starts at the beginning or after ", ", and its whole number must be followed by "=".
  // With "0=Off, 2=2 samples, 16=16 samples", 16 is found, while 1 is not, as strtol reads all of
  // "16". A comma within a description does no harm unless a number and "=" follow it. A help
  // without such a list rejects every value.
  for (const char* item = help; item; item = std::strstr(item, ", ")) {
    if (*item == ',') item += 2;
    char* end = nullptr;
    const long choice = std::strtol(item, &end, 10);
    if (end != item && *end == '=' && choice == value) return true;
  }
  return false;
}

// Empty for a text that is not there.
const char* Text(m64p_handle section, const char* name) {
  const char* text = GetString(section, name);
  return text ? text : "";
}

void ReadOwnSection(m64p_handle section, std::span<const OwnParameter> parameters, VideoSettings& settings) {
  for (const OwnParameter& p : parameters) {
    if (p.number) {
      const int value = GetInt(section, p.name);
      // A hand-edited MultiSampling of 3 is not among the choices and becomes the default, 0.
      settings.*p.number = IsAChoice(p.help, value) ? value : Defaults.*p.number;
    }
    if (p.flag) settings.*p.flag = GetBool(section, p.name);
    // Only the pointer is kept; the characters stay in the core's section and last no longer than
    // they do there.
    if (p.text) settings.*p.text = Text(section, p.name);
  }
}

bool HasParameter(m64p_handle section, const char* name) {
  m64p_type type;
  // The type itself is not used: the call serves because it reports a missing parameter as an
  // error, where GetInt and GetBool return just a value.
  return GetParameterType(section, name, &type) == M64ERR_SUCCESS;
}

void Log(SettingsLogWriter log, int level, const char* format, float a, float b = 0) {
  char line[160];
  // A format with a single %.2f leaves b unused, which printf allows; a longer line is cut to fit
  // the buffer.
  std::snprintf(line, sizeof line, format, a, b);
  log(level, line);
}

// A section of an older minor version, or one without a version (made by
// the front end's --set before the plugin ever ran), keeps every value and
// is written anew in the current version, without the parameters it no
// longer has.
void RewriteOwnSection(m64p_handle section, std::span<const OwnParameter> parameters) {
  // This must be asked before SetOwnDefaults, which creates AspectRatio and would make the second
  // test fail each time.
  const bool hasOldStretch = HasParameter(section, OldStretch) && !HasParameter(section, "AspectRatio");
  // Parameters newer than the section get their defaults here, so that the read below finds every
  // one.
  SetOwnDefaults(section, parameters);
  VideoSettings kept = Defaults;
  ReadOwnSection(section, parameters, kept);
  if (hasOldStretch) kept.AspectRatio = GetBool(section, OldStretch) ? AspectRatioStretch : AspectRatioKeep;
  // A text points into the section, which goes: each is copied first, by its
  // own name.
  std::vector<std::string> texts;
  // Numbers and flags get an empty entry, so that texts[i] belongs to parameters[i].
  for (const OwnParameter& p : parameters) texts.emplace_back(p.text ? Text(section, p.name) : "");
  // Deleting drops the old Version and retired parameters such as Stretch. The old handle goes
  // with the section, so it is opened again for a new one.
  DeleteSection(OwnSection);
  if (OpenSection(OwnSection, &section) != M64ERR_SUCCESS) return;
  SetOwnDefaults(section, parameters);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const OwnParameter& p = parameters[i];
    // The core reads a M64TYPE_BOOL value through a pointer to int, so the bool is widened first.
    const int flag = p.flag ? kept.*p.flag : 0;
    // The defaults just written brought the help texts; the kept values now replace the default
    // ones.
    if (p.number) SetParameter(section, p.name, M64TYPE_INT, &(kept.*p.number));
    if (p.flag) SetParameter(section, p.name, M64TYPE_BOOL, &flag);
    if (p.text) SetParameter(section, p.name, M64TYPE_STRING, texts[i].c_str());
  }
}
}  // namespace

void PrepareOwnSection(std::span<const OwnParameter> parameters, SettingsLogWriter log) {
  if (!Bound) return;
  m64p_handle section = nullptr;
  if (OpenSection(OwnSection, &section) != M64ERR_SUCCESS) return;
  float version = 0;
  const bool versioned = GetParameter(section, "Version", M64TYPE_FLOAT, &version, sizeof version) == M64ERR_SUCCESS;
  // Against 1.3, a section at 2.0 or 0.9 differs in its whole number and is reset; one at 1.1 is
  // rewritten with its values; one at 1.3 or 1.5 only gains the parameters it lacks.
  if (versioned && static_cast<int>(version) != static_cast<int>(OwnSectionVersion)) {
    Log(log, M64MSG_WARNING,
        "Incompatible version %.2f in 'Video-Vexto' config section: current is %.2f. Setting defaults.", version,
        OwnSectionVersion);
    DeleteSection(OwnSection);
    if (OpenSection(OwnSection, &section) == M64ERR_SUCCESS) SetOwnDefaults(section, parameters);
  } else if (!versioned || version < OwnSectionVersion) {
    RewriteOwnSection(section, parameters);
    // A section without a version, such as one just created by opening it, is rewritten without a
    // log line.
    if (versioned) {
      Log(log, M64MSG_INFO, "Updating parameter set version in 'Video-Vexto' config section to %.2f",
          OwnSectionVersion);
    }
  } else {
    SetOwnDefaults(section, parameters);
  }
}

std::span<const OwnParameter> OwnParameters() { return PluginParameters; }

void PrepareVideoSettings(void* coreLibrary, SettingsLogWriter log) {
  // The chain stops at the first function missing, leaving the later pointers unset.
  Bound = LookUpCoreFunction(coreLibrary, "ConfigOpenSection", OpenSection) &&
          LookUpCoreFunction(coreLibrary, "ConfigDeleteSection", DeleteSection) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParameter", GetParameter) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParameterType", GetParameterType) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetParameter", SetParameter) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultInt", SetDefaultInt) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultFloat", SetDefaultFloat) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultBool", SetDefaultBool) &&
          LookUpCoreFunction(coreLibrary, "ConfigSetDefaultString", SetDefaultString) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamInt", GetInt) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamBool", GetBool) &&
          LookUpCoreFunction(coreLibrary, "ConfigGetParamString", GetString);
  if (!Bound) return;
  // Left out of Bound, since only ScreenshotFolder uses it and tests it for null.
  LookUpCoreFunction(coreLibrary, "ConfigGetUserDataPath", GetUserDataPath);
  m64p_handle general = nullptr;
  if (OpenSection(GeneralSection, &general) == M64ERR_SUCCESS) SetGeneralDefaults(general);
  PrepareOwnSection(OwnParameters(), log);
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
  if (OpenSection(OwnSection, &own) == M64ERR_SUCCESS) ReadOwnSection(own, OwnParameters(), settings);
  // Both sides fall back together, so 1920 x 0 becomes 640 x 480 and not 1920 x 480.
  if (!FitsAWindow(settings.ScreenWidth) || !FitsAWindow(settings.ScreenHeight)) {
    settings.ScreenWidth = Defaults.ScreenWidth;
    settings.ScreenHeight = Defaults.ScreenHeight;
  }
  return settings;
}

std::string ScreenshotFolder() {
  m64p_handle core = nullptr;
  std::string folder;
  if (Bound && OpenSection("Core", &core) == M64ERR_SUCCESS) {
    const char* path = GetString(core, "ScreenshotPath");
    folder = path ? path : "";
  }
  // Reached when ScreenshotPath is empty or could not be read. The user data path is joined as it
  // stands and must bring its own slash: "data/" gives "data/screenshot/".
  if (folder.empty() && GetUserDataPath) {
    const char* data = GetUserDataPath();
    if (data) folder = std::string(data) + "screenshot/";
  }
  // An empty folder stays empty, meaning none is known; a slash added to it would name the root
  // directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}
