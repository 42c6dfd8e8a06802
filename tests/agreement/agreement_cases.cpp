/*
 * Packs a scene into a flat run of 32-bit words and later plays that run back into a host, one
 * frame after another. SceneCase writes the words and RunSceneFrames reads them, with no tags
 * between, so a change to the order in one needs the same change in the other. SceneCases and
 * AddFuzzInputCases fill the list of cases, and RunAgreementCase resets the fake window and then
 * picks the runner by the case's kind.
 */
#include "tests/agreement/agreement_cases.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "doubles/fake_window_system.h"
#include "doubles/linked_host.h"
#include "fuzz/fuzz_input.h"
#include "output/render_context.h"
#include "scenes/scenes.h"
#include "tests/agreement/arithmetic_sweep.h"

namespace {
// A scene as words: its window's width, height and stretch, the frame
// count, then for each frame its VI width, task start and block count, then
// each block's address, word count and words. Probes are left out: only the
// GL calls are compared.
void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
  // The bytes go in the machine's own order and WordReader copies them back the same way, so both
  // builds need the same byte order.
  const uint8_t* from = reinterpret_cast<const uint8_t*>(&word);
  bytes.insert(bytes.end(), from, from + sizeof word);
}

// A failed read returns 0 and leaves ok false, and later reads do not set it back. Callers can
// therefore read several words in a row and check once, before they use them.
struct WordReader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;
  uint32_t Next() {
    uint32_t word = 0;
    if (at + sizeof word > bytes.size()) {
      ok = false;
      return 0;
    }
    std::memcpy(&word, bytes.data() + at, sizeof word);
    at += sizeof word;
    return word;
  }
};

// False when the frames are cut short or a block lies outside RDRAM; the
// frames before are run.
bool RunSceneFrames(const std::vector<uint8_t>& input) {
  LinkedHost host;
  LinkedHost::ReloadPlugin();
  WordReader reader{input};
  const uint32_t windowWidth = reader.Next();
  const uint32_t windowHeight = reader.Next();
  const uint32_t stretch = reader.Next();
  PlacePicture(static_cast<uint16_t>(windowWidth), static_cast<uint16_t>(windowHeight), stretch != 0);
  InitiateGFX(host.HostRecord());
  RomOpen();
  // Empty at first, so it differs from every width and the first frame reports its own, even a
  // width of 0. Later frames report theirs only on a change.
  std::optional<uint32_t> reportedWidth;
  for (uint32_t frames = reader.Next(); reader.ok && frames > 0; --frames) {
    const uint32_t viWidth = reader.Next();
    const uint32_t taskStart = reader.Next();
    for (uint32_t blocks = reader.Next(); reader.ok && blocks > 0; --blocks) {
      uint32_t address = reader.Next();
      for (uint32_t words = reader.Next(); reader.ok && words > 0; --words, address += 4) {
        const uint32_t word = reader.Next();
        // The sum is taken in 64 bits, since 0xFFFFFFFC + 4 would wrap to 0 and pass. With 8 MiB
        // of RDRAM, a two-word block at 0x7FFFFC writes its first word and fails on the second.
        reader.ok = reader.ok && uint64_t{address} + 4 <= host.rdram.size();
        if (reader.ok) host.Write(address, word);
      }
    }
    // A frame that is only partly in memory is not run, but the break still leads to RomClosed.
    if (!reader.ok) break;
    if (reportedWidth != viWidth) {
      host.SetWidth(viWidth);
      reportedWidth = viWidth;
    }
    host.RunTask(taskStart);
    UpdateScreen();
  }
  RomClosed();
  return reader.ok;
}
}  // namespace

// Each count goes before the items it counts, as the reader needs it to know where a block or a
// frame ends.
AgreementCase SceneCase(const Scene& scene, PicturePlacement placement) {
  AgreementCase c{CaseKind::Scene, scene.name, {}};
  AppendWord(c.input, placement.windowWidth);
  AppendWord(c.input, placement.windowHeight);
  AppendWord(c.input, placement.stretch);
  AppendWord(c.input, static_cast<uint32_t>(scene.frames.size()));
  for (const SceneFrame& frame : scene.frames) {
    AppendWord(c.input, frame.viWidth);
    AppendWord(c.input, frame.taskStart);
    AppendWord(c.input, static_cast<uint32_t>(frame.blocks.size()));
    for (const MemoryBlock& block : frame.blocks) {
      AppendWord(c.input, block.address);
      AppendWord(c.input, static_cast<uint32_t>(block.words.size()));
      for (uint32_t word : block.words) AppendWord(c.input, word);
    }
  }
  return c;
}

std::vector<AgreementCase> SceneCases() {
  std::vector<AgreementCase> cases;
  for (const Scene& scene : LibraryScenes()) cases.push_back(SceneCase(scene));
  // The suffix keeps the name apart from other mixed frame cases. The test stores outcomes by
  // name, so a repeated name would replace the earlier outcome.
  AgreementCase moving = SceneCase(MixedFrameScene(8));
  moving.name += "_moving";
  cases.push_back(std::move(moving));
  for (const Scene& sweep : {ArithmeticSweepScene(), EveryLightDirectionScene(), EveryMatrixElementScene(),
                             EveryScreenWidthScene()})
    cases.push_back(SceneCase(sweep));
  const Scene screen = ScreenCommandsScene();
  for (const PicturePlacement placement : {PicturePlacement{1920, 1080, false}, {1920, 1080, true}, {1280, 960, false},
                                           {1001, 700, false}, {800, 600, true}, {641, 479, true}, {640, 960, true},
                                           {3840, 2160, true}, {1, 1, true}, {65535, 1, false}, {1, 65535, true}}) {
    AgreementCase c = SceneCase(screen, placement);
    // 1920x1080 comes both ways, so the size alone would not make the name unique: the second
    // becomes "screen_commands_in_1920x1080_stretched".
    c.name += "_in_" + std::to_string(placement.windowWidth) + "x" + std::to_string(placement.windowHeight) +
              (placement.stretch ? "_stretched" : "");
    cases.push_back(std::move(c));
  }
  return cases;
}

bool AddFuzzInputCases(const std::filesystem::path& folder, std::vector<AgreementCase>& cases) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
  if (error) {
    std::fprintf(stderr, "cannot read %s: %s\n", folder.string().c_str(), error.message().c_str());
    return false;
  }
  // The order in which a directory lists its files is unspecified; sorting gives the same list on
  // each platform.
  std::sort(files.begin(), files.end());
  std::filesystem::path folderName = folder.lexically_normal();
  // A path with a slash at its end, such as "fuzz/corpus/", has an empty filename, so the parent
  // path is taken first to get "corpus".
  if (folderName.filename().empty()) folderName = folderName.parent_path();
  folderName = folderName.filename();
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    cases.push_back({CaseKind::FuzzInput, (folderName / file.filename()).generic_string(), std::move(bytes)});
  }
  return true;
}

bool RunAgreementCase(const AgreementCase& c) {
  // The fake window system keeps a log of every step and message; a case
  // starts it afresh so that a long run does not pile them up.
  ResetFakeWindow();
  if (c.kind == CaseKind::FuzzInput) return RunFuzzInput(c.input.data(), c.input.size());
  return RunSceneFrames(c.input);
}

const char* AgreementCaseFault(const AgreementCase& c) {
  return c.kind == CaseKind::FuzzInput ? "a task changed the host's memory"
                                       : "the scene's frames are cut short or lie outside RDRAM";
}
