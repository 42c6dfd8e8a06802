/*
 * Keeps configuration sections in memory and answers the Config functions of the mupen64plus core
 * from them. A handle is the address of a section inside ConfigSections; map nodes do not move, so
 * it stays good while other sections are added and is dead once its own is erased or the map
 * cleared. ConfigOpenSection has to come first, since the functions that take a handle cast it
 * unchecked.
 */
#include "test_support/core_config.h"

#include <m64p_config.h>

std::map<std::string, ConfigSection> ConfigSections;

namespace {
ConfigSection& SectionOf(m64p_handle handle) { return *static_cast<ConfigSection*>(handle); }

// Null when the section has no such parameter, which the getters turn into M64ERR_INPUT_NOT_FOUND
// or a fallback value.
ConfigParameter* Find(m64p_handle handle, const char* name) {
  auto& parameters = SectionOf(handle).parameters;
  const auto found = parameters.find(name);
  return found == parameters.end() ? nullptr : &found->second;
}

m64p_error SetDefault(m64p_handle handle, const char* name, const ConfigParameter& parameter) {
  ConfigSection& section = SectionOf(handle);
  // emplace leaves an existing parameter alone, so a value set before the default survives: a set
  // of 5, then a default of 1, still reads 5. The name enters order only on the first insertion.
  if (section.parameters.emplace(name, parameter).second) section.order.push_back(name);
  return M64ERR_SUCCESS;
}
}  // namespace

extern "C" {
EXPORT m64p_error CALL ConfigOpenSection(const char* name, m64p_handle* handle) {
  *handle = &ConfigSections[name];
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigDeleteSection(const char* name) {
  return ConfigSections.erase(name) ? M64ERR_SUCCESS : M64ERR_INPUT_NOT_FOUND;
}
EXPORT m64p_error CALL ConfigGetParameter(m64p_handle handle, const char* name, m64p_type type, void* value, int) {
  const ConfigParameter* parameter = Find(handle, name);
  if (!parameter) return M64ERR_INPUT_NOT_FOUND;
  // Only a request for a float reads real; one for another type is written as an int. The size
  // argument is ignored, so value must have room for either.
  if (type == M64TYPE_FLOAT) {
    *static_cast<float*>(value) = parameter->real;
  } else {
    *static_cast<int*>(value) = parameter->integer;
  }
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigGetParameterType(m64p_handle handle, const char* name, m64p_type* type) {
  const ConfigParameter* parameter = Find(handle, name);
  if (!parameter) return M64ERR_INPUT_NOT_FOUND;
  *type = parameter->type;
  return M64ERR_SUCCESS;
}
// As the core does, a parameter that is not there yet is added.
EXPORT m64p_error CALL ConfigSetParameter(m64p_handle handle, const char* name, m64p_type type, const void* value) {
  ConfigSection& section = SectionOf(handle);
  // Checked before operator[] below, which creates the entry and would make every name look
  // present.
  if (!section.parameters.count(name)) section.order.push_back(name);
  ConfigParameter& parameter = section.parameters[name];
  parameter.type = type;
  if (type == M64TYPE_FLOAT) parameter.real = *static_cast<const float*>(value);
  if (type == M64TYPE_INT || type == M64TYPE_BOOL) parameter.integer = *static_cast<const int*>(value);
  if (type == M64TYPE_STRING) parameter.text = static_cast<const char*>(value);
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL ConfigSetDefaultInt(m64p_handle handle, const char* name, int value, const char* help) {
  return SetDefault(handle, name, {M64TYPE_INT, value, 0, help, {}});
}
EXPORT m64p_error CALL ConfigSetDefaultBool(m64p_handle handle, const char* name, int value, const char* help) {
  return SetDefault(handle, name, {M64TYPE_BOOL, value, 0, help, {}});
}
EXPORT m64p_error CALL ConfigSetDefaultFloat(m64p_handle handle, const char* name, float value, const char* help) {
  return SetDefault(handle, name, {M64TYPE_FLOAT, 0, value, help, {}});
}
EXPORT m64p_error CALL ConfigSetDefaultString(m64p_handle handle, const char* name, const char* value,
                                             const char* help) {
  return SetDefault(handle, name, {M64TYPE_STRING, 0, 0, help, value});
}
EXPORT int CALL ConfigGetParamInt(m64p_handle handle, const char* name) {
  const ConfigParameter* parameter = Find(handle, name);
  return parameter ? parameter->integer : 0;
}
EXPORT int CALL ConfigGetParamBool(m64p_handle handle, const char* name) { return ConfigGetParamInt(handle, name); }
EXPORT const char* CALL ConfigGetParamString(m64p_handle handle, const char* name) {
  const ConfigParameter* parameter = Find(handle, name);
  // The pointer leads into the stored text and holds only until that text changes or its section
  // is erased.
  return parameter ? parameter->text.c_str() : "";
}
}
