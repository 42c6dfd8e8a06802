// vexto-replay: renders scenes, captures and RDRAM images with the plugin,
// driven through its exports as an emulator drives it; writes each frame as a
// PNG, lists the commands each task executes, compares frames with pictures.
// This file only chooses the mode; each mode has a file of its own.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/output_file.h"
#include "interface/version.h"
#include "replay/tool/modes.h"
#include "replay/tool/options.h"
#include "replay/tool/program_files.h"

namespace {
constexpr char CommonOptions[] = R"(  -h, --help                show this text; after --info or --write-capture,
                            that mode's alone
      --version             show the version

Exit status: 0 done; 1 a frame differs from its --expect picture (or the
picture cannot be read) or from the --against build's; 2 bad input
(options, scene file, image, capture, an output that would write over the
input, a reference, a plugin, the program or another output of the run; a
capture that is cut short or damaged gives 2 after the whole frames before
the damage); 3 an output file, standard output or standard error could not
be written; 4 a plugin failed (it cannot be loaded, made no GL context or did
not finish a task).
The formats are described in SCENE_FORMAT.md and CAPTURE_FORMAT.md, in
)";

// "Usage: " before the first synopsis line, its width of spaces before the
// others.
std::string Synopsis(const ModeUsage* const* modes, size_t count) {
  std::string text = "Usage: ";
  for (size_t i = 0; i < count; ++i) text += (i ? "       " : "") + std::string(modes[i]->synopsis);
  return text;
}

void PrintHelp(const Options& options) {
  const ModeUsage* const all[] = {&ReplayUsage, &InfoUsage, &WriteCaptureUsage};
  const ModeUsage* chosen = options.info ? &InfoUsage : options.writeCaptureMode ? &WriteCaptureUsage : nullptr;
  std::string text;
  if (chosen) {
    text = Synopsis(&chosen, 1) + "\n" + chosen->options + chosen->shared;
  } else {
    text = Synopsis(all, 3) + "\n" + ReplayUsage.options + InfoUsage.options + WriteCaptureUsage.options;
  }
  std::printf("%s%s%s.\n", text.c_str(), CommonOptions, DocumentsFolder().c_str());
}
}  // namespace

namespace {
int RunMode(const Options& options) {
  if (options.help) {
    PrintHelp(options);
    return Success;
  }
  if (options.version) {
    std::puts("vexto-replay (Vexto's OpenGL) " VEXTO_VERSION);
    return Success;
  }
  if (options.info) return RunInfo(options);
  if (options.writeCaptureMode) return RunWriteCapture(options);
  return RunReplay(options);
}

// What was printed must have been written: a full disk or a closed stream
// turns any run into an output failure, told on stderr while stderr works.
int StreamsWritten(int code) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int reason = errno;
    Fail(OutputFailure, std::string("cannot write standard output") + (reason ? ": " + std::string(std::strerror(reason)) : ""));
    return OutputFailure;
  }
  return std::fflush(stderr) != 0 || std::ferror(stderr) ? int{OutputFailure} : code;
}
}  // namespace

int main(int argc, char** argv) {
  // Frames and their PNG copies, 1 MiB and more, come from the system and go
  // back to it when freed: glibc would otherwise keep each one freed by a
  // writer thread in that thread's own heap, a frame or two for every core.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  RemovePartialFilesOnInterrupt();
  Options options;
  if (std::string failure = ParseOptions(argc, argv, &options); !failure.empty()) {
    return StreamsWritten(Fail(BadInput, failure));
  }
  return StreamsWritten(RunMode(options));
}
