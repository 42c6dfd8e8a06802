// Scene files: the replay tool's text form of a Scene (see SCENE_FORMAT.md).
// Every record and command is encoded through dlist/gbi.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dlist/gbi.h"
#include "scenes/scene.h"

inline constexpr size_t MaxSceneFileSize = 64u << 20;

// Parses the text of a scene; file names it in errors, which read
// "file:line: what was expected". On failure the scene is left untouched.
// Warnings, when asked for, flag commands that read outside RDRAM whatever
// their segment's base ("file:line: warning: ...").
bool ParseSceneText(std::string_view text, const std::string& file, Scene* scene, std::string* error,
                    uint32_t memorySize = GBI_LARGEST_RDRAM, std::vector<std::string>* warnings = nullptr);
bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error,
                   std::vector<std::string>* warnings = nullptr);

// The file's name without folder and extension: a scene's name.
std::string FileStem(const std::string& path);
