// Runs every case on the 64-bit core linked with the recording GL and streams
// the cases and their GL calls to standard output (tests/agreement), for the
// Windows build to run the same cases and compare:
//   linux_gl_calls [--alter-call N] FOLDER...
// Each FOLDER holds fuzz inputs (notes, *.md, are left out); the scenes follow.
// --alter-call N flips the lowest bit of the last argument of each case's
// call N (counted from 1), or gives it an argument if it has none: a stream
// that the comparison must find different.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/agreement/gl_call_stream.h"

namespace {
CallStreamWriter Stream(stdout);
bool Written = true;
uint64_t AlteredCall = 0;  // none
uint64_t CallsOfCase = 0;

void StreamCall(const char* name, const uint32_t* args, size_t count) {
  if (++CallsOfCase == AlteredCall) {
    uint32_t altered[16] = {};
    std::copy(args, args + count, altered);
    if (count) {
      altered[count - 1] ^= 1;
    } else {
      ++count;
    }
    Written = Stream.Call(name, altered, count) && Written;
    return;
  }
  Written = Stream.Call(name, args, count) && Written;
}

bool FuzzInputCases(const std::filesystem::path& folder, std::vector<AgreementCase>& cases) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
  if (error) {
    std::fprintf(stderr, "cannot read %s: %s\n", folder.c_str(), error.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  std::filesystem::path folderName = folder.lexically_normal();
  if (folderName.filename().empty()) folderName = folderName.parent_path();
  folderName = folderName.filename();
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    cases.push_back({CaseKind::FuzzInput, (folderName / file.filename()).generic_string(), std::move(bytes)});
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--alter-call") == 0) {
    AlteredCall = std::strtoull(argv[2], nullptr, 10);
    first = 3;
  }
  std::vector<AgreementCase> cases;
  for (int i = first; i < argc; ++i)
    if (!FuzzInputCases(argv[i], cases)) return 1;
  for (AgreementCase& scene : SceneCases()) cases.push_back(std::move(scene));

  SetGLCallSink(StreamCall);
  for (const AgreementCase& c : cases) {
    Written = Stream.Case(c) && Written;
    CallsOfCase = 0;
    RunAgreementCase(c);
    Written = Stream.EndCase() && Written;
    if (!Written) break;
  }
  if (!Written || !Stream.EndStream()) {
    std::fprintf(stderr, "linux_gl_calls: cannot write the stream\n");
    return 1;
  }
  return 0;
}
