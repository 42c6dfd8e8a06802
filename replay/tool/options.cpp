/*
 * Turns the command line into one Options record and tells errors on stderr. ParseOptions looks
 * each argument up in the Rules table, then offers it to the frame debugger's options, and takes
 * what is left as the input; the checks between options run only after the last argument, so they
 * do not depend on the order given. SelectFrames works later, once the number of frames is known.
 * Both return an error text instead of printing it, and an empty text means success.
 */
#include "replay/tool/options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "capture/capture_format.h"
#include "replay/inputs/printable_text.h"

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "vexto-replay: %s\n", message.c_str());
  return code;
}

void TellMessages(const MessageCounts& counts) {
  for (const std::string& line : ReplayMessageLines(counts)) std::fprintf(stderr, "vexto-replay: %s\n", line.c_str());
}

std::optional<uint32_t> ParseNumber(const std::string& text) {
  // A bare 0x is too short to count as hexadecimal and fails below as a decimal, stopping at the
  // x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  uint32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
  // The number must fill the whole text: 12a stops early, 4294967296 overflows 32 bits, and a sign
  // is not accepted; all give no value.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

namespace {
// An option and what it sets: a flag, a text or a number.
struct OptionRule {
  const char* shortName;  // or null
  const char* name;
  // Exactly one of these three is set, by the makers Flag, Text and Number; ParseOptions tells the
  // option's kind from which one is not null.
  bool Options::*flag;
  std::string Options::*text;
  std::optional<uint32_t> Options::*number;
};
constexpr OptionRule Flag(const char* shortName, const char* name, bool Options::*flag) {
  return {shortName, name, flag, nullptr, nullptr};
}
constexpr OptionRule Text(const char* shortName, const char* name, std::string Options::*text) {
  return {shortName, name, nullptr, text, nullptr};
}
constexpr OptionRule Number(const char* shortName, const char* name, std::optional<uint32_t> Options::*number) {
  return {shortName, name, nullptr, nullptr, number};
}
constexpr OptionRule Rules[] = {
    Flag("-h", "--help", &Options::help),
    Flag(nullptr, "--version", &Options::version),
    Flag(nullptr, "--info", &Options::info),
    Text(nullptr, "--write-capture", &Options::writeCapture),
    Text(nullptr, "--size", &Options::size),
    Flag("-l", "--list", &Options::list),
    Text("-o", "--output", &Options::output),
    Text("-f", "--frames", &Options::frames),
    Text("-s", "--contact-sheet", &Options::contactSheet),
    Text("-p", "--plugin", &Options::plugin),
    Text("-e", "--expect", &Options::expect),
    Number("-t", "--tolerance", &Options::tolerance),
    Text(nullptr, "--report", &Options::report),
    Text(nullptr, "--raw", &Options::raw),
    Number(nullptr, "--start", &Options::start),
    Number(nullptr, "--vi-width", &Options::viWidth),
};

const OptionRule* RuleOf(const std::string& arg) {
  for (const OptionRule& rule : Rules) {
    if (arg == rule.name || (rule.shortName && arg == rule.shortName)) {
      return &rule;
    }
  }
  return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

std::string CheckSize(Options* options) {
  const size_t x = options->size.find('x');
  // 1920x1080 splits at the first x. A side that is missing or no number becomes 0, below the
  // least side the message allows.
  const uint32_t width = ParseNumber(options->size.substr(0, x)).value_or(0);
  const uint32_t height = x == std::string::npos ? 0 : ParseNumber(options->size.substr(x + 1)).value_or(0);
  options->window = {width, height};
  if (FitsAReplayWindow(width, height)) return {};
  return "expected --size as WIDTHxHEIGHT, each from 1 to " + std::to_string(LargestWindowSide) + " and at most " +
         Grouped(LargestWindowPixels) + " pixels (" + std::to_string(LargestWindowWidth) + " x " +
         std::to_string(LargestWindowHeight) + "), such as 1920x1080, found '" + options->size + "'";
}
}  // namespace

std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const size_t equals = arg.find('=');
    // Only long options split at the =, so --size=640x480 works while -o=a.png is looked up whole;
    // a path holding = is untouched as well.
    const bool inlineValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    // Help is help wherever it stands, as the value of an option too: the
    // option still chooses its mode's help.
    auto take = [&](std::string* into) -> std::string {
      // A value from the next argument moves i past it, so the loop does not read it again; it is
      // taken even if it begins with a dash.
      if (!inlineValue) {
        if (i + 1 >= argc) return "option " + arg + " expects a value";
        value = argv[++i];
      }
      if (IsHelp(value)) options->help = true;
      *into = value;
      return {};
    };
    std::string failure;
    // Set apart from the name, so an empty name, as in --write-capture=, is still known to ask for
    // this mode.
    if (arg == "--write-capture") options->writeCaptureMode = true;
    if (const OptionRule* rule = RuleOf(arg)) {
      if (rule->flag) {
        options->*rule->flag = true;
      } else if (rule->text) {
        failure = take(&(options->*rule->text));
        if (failure.empty() && !options->help && rule->text == &Options::size) failure = CheckSize(options);
      } else {
        std::string text;
        failure = take(&text);
        options->*rule->number = ParseNumber(text);
        if (failure.empty() && !options->help && !(options->*rule->number)) {
          failure = "option " + arg + " expects a number, found '" + text + "'";
        }
      }
    } else if (ParseFrameDebugOption(arg, take, &options->debug, &failure)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone - is one character long and passes on as the input, standard input.
      failure = "unknown option " + arg;
    } else if (!options->input.empty()) {
      failure = "expected one scene file or capture, found '" + options->input + "' and '" + arg + "'";
    } else {
      options->input = arg;
    }
    // After help is asked for, failures are dropped and parsing goes on, so that a later --info
    // still chooses its help; a failure before the help option returns at once.
    if (!failure.empty() && !options->help) return failure;
  }
  if (options->help || options->version) return {};
  if (options->writeCaptureMode && options->writeCapture.empty()) return "--write-capture expects the capture to write";
  if (!options->raw.empty() && !options->input.empty()) {
    return "expected a scene file or --raw IMAGE, not both: found '" + options->input + "' and --raw " + options->raw;
  }
  // Past this check exactly one of the two inputs is set.
  if (options->raw.empty() && options->input.empty()) {
    return "expected a scene file, a capture or --raw IMAGE (see --help)";
  }
  if (options->tolerance && options->expect.empty() && options->debug.against.empty()) {
    return "--tolerance belongs to --expect and --against";
  }
  if (!options->report.empty() && (options->debug.until || options->debug.state || options->debug.steps)) {
    return "--report shows every draw and the state after every command itself: leave out --steps, --until and --state";
  }
  if (!options->raw.empty() && (!options->start || !options->viWidth)) {
    return "--raw needs --start ADDRESS and --vi-width WIDTH";
  }
  if (options->raw.empty() && (options->start || options->viWidth)) {
    return "--start and --vi-width belong to --raw; a scene sets them itself";
  }
  return {};
}

std::string SelectFrames(const std::string& list, size_t count, std::vector<bool>* selected) {
  selected->assign(count, list.empty());
  size_t begin = 0;
  // Going on while begin equals the size lets the empty item after a last comma be seen: "1," is
  // refused rather than read as 1.
  while (!list.empty() && begin <= list.size()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    const std::string item = list.substr(begin, end - begin);
    const size_t dash = item.find('-');
    const std::optional<uint32_t> first = ParseNumber(item.substr(0, dash));
    // A single N is the range N to N. In -5 the part before the dash is empty, which gives no
    // number.
    const std::optional<uint32_t> last = dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1));
    if (!first || !last) return "expected frames as N or N-M separated by commas, found '" + item + "'";
    if (*first < 1) return "frames count from 1, found '" + item + "'";
    if (*last < *first) {
      return "a range of frames runs upward, found '" + item + "' (for those frames: " + std::to_string(*last) + "-" +
             std::to_string(*first) + ")";
    }
    if (*last > count) {
      return "frame " + std::to_string(*last) + " is asked for, but the input has " + std::to_string(count) +
             (count == 1 ? " frame" : " frames");
    }
    // The checks above keep n - 1 inside selected; overlapping items such as 1-3,2 set a flag
    // twice without harm.
    for (uint32_t n = *first; n <= *last; ++n) (*selected)[n - 1] = true;
    begin = end + 1;
  }
  return {};
}

