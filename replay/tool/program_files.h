// Where vexto-replay finds what it ships with: the plugin it loads by default
// and the documents its help names, in the build tree or as installed.
#pragma once

#include <string>

// This program's own file, empty if unknown.
std::string ProgramPath();
// The plugin to load where --plugin names none.
std::string DefaultPlugin();
// Where the formats' documents are.
std::string DocumentsFolder();
