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

#include "tests/agreement/gl_call_stream.h"

namespace {
CallStreamWriter Stream(stdout);
bool Written = true;
uint64_t AlteredCall = 0;  // none
uint64_t CallsOfCase = 0;

void StreamCall(const char* name, const uint32_t* args, size_t count) {
  uint32_t altered[17] = {};
  if (++CallsOfCase == AlteredCall) {
    std::copy(args, args + count, altered);
    if (count) {
      altered[count - 1] ^= 1;
    } else {
      ++count;
    }
    args = altered;
  }
  Written = Stream.Call(name, args, count) && Written;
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
    if (!AddFuzzInputCases(argv[i], cases)) return 1;
  for (AgreementCase& scene : SceneCases()) cases.push_back(std::move(scene));

  SetGLCallSink(StreamCall);
  bool sound = true;
  for (const AgreementCase& c : cases) {
    Written = Stream.Case(c) && Written;
    CallsOfCase = 0;
    if (!RunAgreementCase(c)) {
      std::fprintf(stderr, "%s: %s\n", c.name.c_str(), AgreementCaseFault(c));
      sound = false;
    }
    Written = Stream.EndCase() && Written;
    if (!Written) break;
  }
  if (!Written || !Stream.EndStream()) {
    std::fprintf(stderr, "linux_gl_calls: cannot write the stream\n");
    return 1;
  }
  return sound ? 0 : 1;
}
