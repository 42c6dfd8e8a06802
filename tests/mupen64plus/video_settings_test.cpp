// The plugin's section of the emulator's settings, against a settings store of
// this program's own that the settings code finds as it finds the core's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <m64p_config.h>
#include <m64p_types.h>

#include <map>
#include <string>

#include "mupen64plus/video_settings.h"

namespace {
// A parameter as the core keeps it: its type, and its value as a number or a
// text.
struct Stored {
  m64p_type type;
  float value;
  std::string text;
};
std::map<std::string, std::map<std::string, Stored>> Sections;

std::map<std::string, Stored>& SectionOf(m64p_handle handle) {
  return *static_cast<std::map<std::string, Stored>*>(handle);
}

const Stored* Find(m64p_handle handle, const char* name) {
  const auto found = SectionOf(handle).find(name);
  return found == SectionOf(handle).end() ? nullptr : &found->second;
}

m64p_error SetDefault(m64p_handle handle, const char* name, Stored stored) {
  SectionOf(handle).emplace(name, std::move(stored));
  return M64ERR_SUCCESS;
}

void IgnoreLog(int, const char*) {}
}  // namespace

extern "C" {
EXPORT m64p_error CALL ConfigOpenSection(const char* name, m64p_handle* handle) {
  *handle = &Sections[name];
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigDeleteSection(const char* name) {
  return Sections.erase(name) ? M64ERR_SUCCESS : M64ERR_INPUT_NOT_FOUND;
}
EXPORT m64p_error CALL ConfigGetParameter(m64p_handle handle, const char* name, m64p_type type, void* value, int) {
  const Stored* stored = Find(handle, name);
  if (!stored) return M64ERR_INPUT_NOT_FOUND;
  if (type == M64TYPE_FLOAT) {
    *static_cast<float*>(value) = stored->value;
  } else {
    *static_cast<int*>(value) = static_cast<int>(stored->value);
  }
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigGetParameterType(m64p_handle handle, const char* name, m64p_type* type) {
  const Stored* stored = Find(handle, name);
  if (!stored) return M64ERR_INPUT_NOT_FOUND;
  *type = stored->type;
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigSetParameter(m64p_handle handle, const char* name, m64p_type type, const void* value) {
  Stored& stored = SectionOf(handle)[name];
  stored.type = type;
  if (type == M64TYPE_FLOAT) stored.value = *static_cast<const float*>(value);
  if (type == M64TYPE_INT || type == M64TYPE_BOOL) stored.value = static_cast<float>(*static_cast<const int*>(value));
  if (type == M64TYPE_STRING) stored.text = static_cast<const char*>(value);
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigSetDefaultInt(m64p_handle handle, const char* name, int value, const char*) {
  return SetDefault(handle, name, {M64TYPE_INT, static_cast<float>(value), {}});
}
EXPORT m64p_error CALL ConfigSetDefaultFloat(m64p_handle handle, const char* name, float value, const char*) {
  return SetDefault(handle, name, {M64TYPE_FLOAT, value, {}});
}
EXPORT m64p_error CALL ConfigSetDefaultBool(m64p_handle handle, const char* name, int value, const char*) {
  return SetDefault(handle, name, {M64TYPE_BOOL, static_cast<float>(value), {}});
}
EXPORT m64p_error CALL ConfigSetDefaultString(m64p_handle handle, const char* name, const char* value, const char*) {
  return SetDefault(handle, name, {M64TYPE_STRING, 0, value});
}
EXPORT int CALL ConfigGetParamInt(m64p_handle handle, const char* name) {
  const Stored* stored = Find(handle, name);
  return stored ? static_cast<int>(stored->value) : 0;
}
EXPORT int CALL ConfigGetParamBool(m64p_handle handle, const char* name) { return ConfigGetParamInt(handle, name); }
EXPORT const char* CALL ConfigGetParamString(m64p_handle handle, const char* name) {
  const Stored* stored = Find(handle, name);
  return stored ? stored->text.c_str() : nullptr;
}
}

// A section of an older version is written anew; with two text parameters,
// each keeps its own text, and the numbers and flags beside them keep theirs.
TEST(VideoVextoSection, AnOlderSectionKeepsEveryTextParameterItsOwnText) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  PrepareVideoSettings(self, IgnoreLog);
  dlclose(self);

  static constexpr OwnParameter TwoTexts[] = {
      {"CaptureFile", nullptr, nullptr, &VideoSettings::CaptureFile, "File to record a capture into"},
      {"ShowFPS", nullptr, &VideoSettings::ShowFPS, nullptr, "Show the frame counter"},
      {"ReplayFolder", nullptr, nullptr, &VideoSettings::CaptureFile, "Folder to write replays into"},
      {"CaptureSeconds", &VideoSettings::CaptureSeconds, nullptr, nullptr, "0=Off, 10=The last 10 seconds"},
  };
  Sections["Video-Vexto"] = {{"Version", {M64TYPE_FLOAT, 1.0f, {}}},
                             {"CaptureFile", {M64TYPE_STRING, 0, "/tmp/game.vxcap"}},
                             {"ShowFPS", {M64TYPE_BOOL, 1, {}}},
                             {"ReplayFolder", {M64TYPE_STRING, 0, "/tmp/replays"}},
                             {"CaptureSeconds", {M64TYPE_INT, 10, {}}}};
  PrepareOwnSection(TwoTexts, IgnoreLog);

  const auto& own = Sections.at("Video-Vexto");
  EXPECT_EQ(own.at("CaptureFile").text, "/tmp/game.vxcap");
  EXPECT_EQ(own.at("ReplayFolder").text, "/tmp/replays");
  EXPECT_EQ(own.at("ShowFPS").value, 1);
  EXPECT_EQ(own.at("CaptureSeconds").value, 10);
  EXPECT_GT(own.at("Version").value, 1.0f);  // written anew in the current version
  Sections.clear();
}
