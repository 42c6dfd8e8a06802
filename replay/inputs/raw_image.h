// RDRAM images as the console holds them (big-endian, up to 8 MiB), replayed
// as a scene of one frame: the image at address 0, one task at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/scene.h"

bool SceneFromRawImage(const std::vector<uint8_t>& image, uint32_t start, uint32_t viWidth, Scene* scene,
                       std::string* error);
// warning is set when the image looks byte-swapped within its words, and
// cleared otherwise.
bool LoadRawImage(const std::string& path, uint32_t start, uint32_t viWidth, Scene* scene, std::string* error,
                  std::string* warning);
// Empty unless the commands from start read as commands only with the bytes
// of each word reversed.
std::string SwappedImageWarning(const std::vector<uint8_t>& image, uint32_t start);
