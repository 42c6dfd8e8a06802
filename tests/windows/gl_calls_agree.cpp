// Runs the cases that the 64-bit Linux build streams to standard input
// (tests/agreement) on this build's core, built as for the DLL and linked
// with the recording GL, and compares every GL call with the Linux build's:
// the name and the bits of every argument, call for call. Prints each case
// that differs at its first differing call; exits 1 if any case differs or
// the stream breaks off.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/agreement/gl_call_stream.h"

namespace {
CallStreamReader Stream(stdin);

// What one case's comparison has found so far.
struct CaseComparison {
  uint64_t windowsCalls = 0;
  uint64_t linuxCalls = 0;
  bool linuxEnded = false;  // the Linux build's calls of this case have all been read
  bool broken = false;
  bool differs = false;
  uint64_t firstDifference = 0;  // counted from 1
  std::string linuxCall;
  std::string windowsCall;
  GLCall lastEqualCall;  // the call before the difference, for the report
};
CaseComparison Comparison;

// Reads the Linux build's next call of the case; false at the case's end.
bool NextLinuxCall() {
  if (Comparison.linuxEnded) return false;
  switch (Stream.Next()) {
    case StreamRecord::Call:
      ++Comparison.linuxCalls;
      return true;
    case StreamRecord::EndCase:
      Comparison.linuxEnded = true;
      return false;
    default:
      Comparison.linuxEnded = true;
      Comparison.broken = true;
      return false;
  }
}

void NoteDifference(std::string linuxCall, std::string windowsCall) {
  if (Comparison.differs) return;
  Comparison.differs = true;
  Comparison.firstDifference = Comparison.windowsCalls > Comparison.linuxCalls ? Comparison.windowsCalls
                                                                               : Comparison.linuxCalls;
  Comparison.linuxCall = std::move(linuxCall);
  Comparison.windowsCall = std::move(windowsCall);
}

void CompareCall(const char* name, const uint32_t* args, size_t count) {
  ++Comparison.windowsCalls;
  if (Comparison.differs) {
    NextLinuxCall();  // keeps the two counts in step for the report
    return;
  }
  const bool linuxHasCall = NextLinuxCall();
  const GLCall& expected = Stream.readCall;
  const bool equal = linuxHasCall && expected.name == name && expected.args.size() == count &&
                     std::equal(expected.args.begin(), expected.args.end(), args);
  if (equal) {
    Comparison.lastEqualCall = expected;
    return;
  }
  const std::string windowsCall = DescribeGLCall({name, std::vector<uint32_t>(args, args + count)});
  NoteDifference(linuxHasCall ? DescribeGLCall(expected) : "(no more calls)", windowsCall);
}
}  // namespace

int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  SetGLCallSink(CompareCall);
  uint64_t cases = 0;
  uint64_t differing = 0;
  uint64_t calls = 0;
  for (;;) {
    const StreamRecord record = Stream.Next();
    if (record == StreamRecord::EndStream) break;
    if (record != StreamRecord::Case) {
      std::printf("the Linux build's stream broke off after %llu cases\n", static_cast<unsigned long long>(cases));
      return 1;
    }
    ++cases;
    const AgreementCase c = Stream.readCase;
    Comparison = CaseComparison{};
    const bool complete = RunAgreementCase(c);
    while (NextLinuxCall()) {
      if (!Comparison.differs) NoteDifference(DescribeGLCall(Stream.readCall), "(no more calls)");
    }
    if (Comparison.broken) {
      std::printf("%s: the Linux build's stream broke off\n", c.name.c_str());
      return 1;
    }
    calls += Comparison.windowsCalls;
    if (complete && !Comparison.differs) continue;
    ++differing;
    if (!complete) {
      std::printf("%s: the scene's frames are cut short\n", c.name.c_str());
      continue;
    }
    const std::string after =
        Comparison.lastEqualCall.name.empty() ? "(none)" : DescribeGLCall(Comparison.lastEqualCall);
    std::printf("%s: %llu calls on Linux, %llu on Windows; call %llu differs\n  after:   %s\n  Linux:   %s\n"
                "  Windows: %s\n",
                c.name.c_str(), static_cast<unsigned long long>(Comparison.linuxCalls),
                static_cast<unsigned long long>(Comparison.windowsCalls),
                static_cast<unsigned long long>(Comparison.firstDifference), after.c_str(),
                Comparison.linuxCall.c_str(), Comparison.windowsCall.c_str());
  }
  std::printf("%llu cases, %llu GL calls compared: %s\n", static_cast<unsigned long long>(cases),
              static_cast<unsigned long long>(calls),
              differing ? (std::to_string(differing) + " differing").c_str() : "all equal");
  return differing ? 1 : 0;
}
