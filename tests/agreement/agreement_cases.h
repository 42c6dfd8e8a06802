// The cases that two builds of the core run, each linked with the recording
// GL, to compare their GL calls: the fuzzer's inputs and the scenes. A case
// carries its whole input, so that both builds run the very same bytes: a
// scene is built once, by the build that sends it, since the scenes' own
// arithmetic (sines, cosines) comes from each platform's C library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scenes/scene.h"

enum class CaseKind : uint8_t { FuzzInput = 'F', Scene = 'S' };

struct AgreementCase {
  CaseKind kind;
  std::string name;            // where a fuzz input came from, or the scene's name
  std::vector<uint8_t> input;  // a fuzz input's bytes, or a scene's window and frames (SceneCase)
};

// The window a scene is drawn in: the native interface's 640 x 480, or one
// that a host sizes, with the picture placed in it.
struct PicturePlacement {
  uint16_t windowWidth = 640;
  uint16_t windowHeight = 480;
  bool stretch = false;
};

// Every library scene, the mixed frame with its camera moving over several
// frames, the arithmetic sweeps (tests/agreement/arithmetic_sweep.h), and the
// screen commands in windows of other sizes, stretched and not.
std::vector<AgreementCase> SceneCases();
AgreementCase SceneCase(const Scene& scene, PicturePlacement placement = {});

// Adds each file in the folder, notes (*.md) left out, in name order, as a
// fuzz input named "<folder's name>/<file's name>"; false, with a message,
// when the folder cannot be read.
bool AddFuzzInputCases(const std::filesystem::path& folder, std::vector<AgreementCase>& cases);

// Runs the case on a freshly loaded plugin, as a game from RomOpen to
// RomClosed; the GL calls go where the recording GL sends them. False when a
// fuzz input's task changed the host's memory (RDRAM, DMEM, or an interrupt
// bit but the display processor's) or a scene's frames are cut short or lie
// outside RDRAM.
bool RunAgreementCase(const AgreementCase& c);
// What a false result of RunAgreementCase means for the case.
const char* AgreementCaseFault(const AgreementCase& c);
