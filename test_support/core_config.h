// The emulator core's configuration as the tests of the mupen64plus plugin
// give it: sections of parameters kept in this program, which exports the
// core's configuration functions (core_config.cpp), so that the plugin's
// settings code finds them as it finds the core's. A handle is a section.
#pragma once

#include <m64p_types.h>

#include <map>
#include <string>
#include <vector>

struct ConfigParameter {
  m64p_type type;
  int integer;  // ints and bools
  float real;
  std::string help;
  std::string text;  // strings
};

struct ConfigSection {
  std::map<std::string, ConfigParameter> parameters;
  std::vector<std::string> order;  // names in the order they were added
};

// Every section, by name; a test clears them when it is done.
extern std::map<std::string, ConfigSection> ConfigSections;
