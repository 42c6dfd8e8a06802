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
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  uint32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const size_t equals = arg.find('=');
    const bool inlineValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    auto take = [&](std::string* into) -> std::string {
      if (!inlineValue) {
        if (i + 1 >= argc) return "option " + arg + " expects a value";
        value = argv[++i];
      }
      *into = value;
      return {};
    };
    auto takeNumber = [&](std::optional<uint32_t>* into) -> std::string {
      std::string text;
      if (std::string failure = take(&text); !failure.empty()) return failure;
      *into = ParseNumber(text);
      return *into ? std::string() : "option " + arg + " expects a number, found '" + text + "'";
    };
    std::string failure;
    if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--write-capture") {
      failure = take(&options->writeCapture);
    } else if (arg == "--info") {
      options->info = true;
    } else if (arg == "--size") {
      failure = take(&options->size);
      const size_t x = options->size.find('x');
      const uint32_t width = ParseNumber(options->size.substr(0, x)).value_or(0);
      const uint32_t height = x == std::string::npos ? 0 : ParseNumber(options->size.substr(x + 1)).value_or(0);
      if (failure.empty() && !FitsAReplayWindow(width, height)) {
        failure = "expected --size as WIDTHxHEIGHT, each from 1 to " + std::to_string(LargestWindowSide) +
                  " and at most " + Grouped(LargestWindowPixels) + " pixels (" + std::to_string(LargestWindowWidth) +
                  " x " + std::to_string(LargestWindowHeight) + "), such as 1920x1080, found '" + options->size + "'";
      }
      options->window = {width, height};
    } else if (arg == "-l" || arg == "--list") {
      options->list = true;
    } else if (arg == "-o" || arg == "--output") {
      failure = take(&options->output);
    } else if (arg == "-f" || arg == "--frames") {
      failure = take(&options->frames);
    } else if (arg == "-s" || arg == "--contact-sheet") {
      failure = take(&options->contactSheet);
    } else if (arg == "-p" || arg == "--plugin") {
      failure = take(&options->plugin);
    } else if (arg == "-e" || arg == "--expect") {
      failure = take(&options->expect);
    } else if (arg == "-t" || arg == "--tolerance") {
      failure = takeNumber(&options->tolerance);
    } else if (arg == "--report") {
      failure = take(&options->report);
    } else if (arg == "--raw") {
      failure = take(&options->raw);
    } else if (arg == "--start") {
      failure = takeNumber(&options->start);
    } else if (arg == "--vi-width") {
      failure = takeNumber(&options->viWidth);
    } else if (ParseFrameDebugOption(arg, take, &options->debug, &failure)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      failure = "unknown option " + arg;
    } else if (!options->input.empty()) {
      failure = "expected one scene file or capture, found '" + options->input + "' and '" + arg + "'";
    } else {
      options->input = arg;
    }
    if (!failure.empty()) return failure;
  }
  if (options->help || options->version) return {};
  if (!options->raw.empty() && !options->input.empty()) {
    return "expected a scene file or --raw IMAGE, not both: found '" + options->input + "' and --raw " + options->raw;
  }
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
  while (!list.empty() && begin <= list.size()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    const std::string item = list.substr(begin, end - begin);
    const size_t dash = item.find('-');
    const std::optional<uint32_t> first = ParseNumber(item.substr(0, dash));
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
    for (uint32_t n = *first; n <= *last; ++n) (*selected)[n - 1] = true;
    begin = end + 1;
  }
  return {};
}

