// Runs the cases that the 64-bit Linux build streams to standard input
// (tests/agreement) on this build's core, built as for the DLL and linked
// with the recording GL, and compares every GL call with the Linux build's:
// the name and the bits of every argument, call for call. Prints each case
// that differs at its first differing call, and each whose task changed the
// host's memory in this build; exits 1 if there is any, or the stream breaks
// off.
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
  uint64_t failing = 0;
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
    const bool sound = RunAgreementCase(c);
    while (NextLinuxCall()) {
      if (!Comparison.differs) NoteDifference(DescribeGLCall(Stream.readCall), "(no more calls)");
    }
    if (Comparison.broken) {
      std::printf("%s: the Linux build's stream broke off\n", c.name.c_str());
      return 1;
    }
    calls += Comparison.windowsCalls;
    if (sound && !Comparison.differs) continue;
    ++failing;
    if (!sound) std::printf("%s: %s\n", c.name.c_str(), AgreementCaseFault(c));
    if (!Comparison.differs) continue;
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
              failing ? (std::to_string(failing) + " failing").c_str() : "all equal");
  return failing ? 1 : 0;
}
