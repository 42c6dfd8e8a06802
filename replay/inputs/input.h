// The tool's input, read once, whatever it is read from (a file, a pipe,
// standard input as "-"), and told apart by its bytes: a capture, or a scene
// file. A file of a known other kind is named rather than parsed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "replay/inputs/capture_reader.h"
#include "scenes/scene.h"

// False, with error set, when the input cannot be read or is no scene; a
// damaged capture loads, with its damage.
bool LoadInput(const std::string& path, Scene* scene, Capture* capture, bool* isCapture,
               std::vector<std::string>* warnings, std::string* error);

// "a PNG picture" and the like, for bytes that begin as a known format which
// is neither a scene nor a capture; empty otherwise.
std::string ForeignFormat(std::string_view head);
