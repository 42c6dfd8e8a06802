/*
 * Parses a scene's text in one pass over its lines and then builds the scene from what it
 * gathered. SceneParser splits a line into tokens, which set something for the frame, open a block
 * or add words to the open block. A label may be used above its definition, so such words are
 * noted as fixups, and Build fills them in and resolves each frame's start after Parse has seen
 * the last line. The first ParseError ends the work, and ParseSceneText turns it into a message
 * with file and line.
 */
#include "replay/inputs/scene_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "replay/inputs/command_forms.h"
#include "replay/inputs/gbi_names.h"
#include "replay/inputs/input_file.h"
#include "replay/inputs/printable_text.h"
#include "dlist/gbi.h"

namespace {

// Carries its own line because an error may belong to an earlier line than the one being read,
// such as the line that opened a matrix.
struct ParseError {
  int line;
  std::string message;
};

// The buffer holds the longest result, 0x and 16 digits, with its terminator.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Reads an optional sign and then decimal or 0x hexadecimal, and the whole token must be used:
// -0x10 gives -16, while 12abc gives nothing. Magnitudes up to 2^40 pass, which is more than 32
// bits, so callers check their own range.
std::optional<int64_t> ParseInteger(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  // A bare 0x stays decimal and then fails at the x.
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    base = 16;
    token.remove_prefix(2);
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
  // from_chars takes no sign for an unsigned value, so a second sign, as in --5, fails here.
  if (token.empty() || error != std::errc() || end != token.data() + token.size() || value > (1ull << 40)) {
    return std::nullopt;
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// Copies the token because strtod needs a terminated string. isfinite refuses inf and nan, which
// strtod reads, and numbers that overflow, such as 1e999.
std::optional<double> ParseReal(std::string_view token) {
  const std::string text(token);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A name cannot start with a digit or a sign, which keeps labels apart from numbers. The casts are
// needed because isalpha and isalnum are undefined for negative char values.
bool IsName(std::string_view token) {
  if (token.empty() || !(std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_')) return false;
  for (char c : token) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// The kind decides how ParseEntry turns tokens into words and how OpenBlock aligns the block. A
// new kind needs a keyword in the table below and a case in ParseEntry.
enum class BlockKind { DisplayList, Matrix, Vertices, Lights, Viewport, Words };

constexpr std::pair<std::string_view, BlockKind> BlockKinds[] = {
    {"dl", BlockKind::DisplayList}, {"matrix", BlockKind::Matrix},     {"vertices", BlockKind::Vertices},
    {"lights", BlockKind::Lights},  {"viewport", BlockKind::Viewport}, {"words", BlockKind::Words},
};

// Where a block or label lies: in plain RDRAM (region -1) or in a segment.
struct Place {
  // For a segment, its number from 1 to 15, which is the index into segments_.
  int region;
  uint32_t offset;
};

struct Label {
  Place place;
  int line;
};

struct Block {
  std::string name;
  BlockKind kind;
  Place place;
  // Worked out once, when the block opens; the bounds and overlap checks use it.
  uint32_t physical;
  int line;
  std::vector<uint32_t> words;
  std::vector<float> numbers;  // a matrix, until it is encoded
};

// An empty label means that address counts. It is resolved only in Build, so the list may stand
// further down in the text.
struct StartRef {
  std::string label;
  uint32_t address;
  int line;
};

// What is written up to the next 'frame' line. A setting left empty makes Build keep the value of
// the section before. blocks holds indexes into blocks_, since pointers would not survive that
// vector's growth.
struct Section {
  std::optional<uint32_t> viWidth;
  std::optional<StartRef> start;
  std::vector<size_t> blocks;
};

// A word that holds a label's address plus an addend, filled in once every
// label is known.
struct Fixup {
  // block and word are indexes for the same reason: both vectors may move while lines are still
  // being read.
  size_t block;
  size_t word;
  std::string label;
  int64_t addend;
  int line;
};

// An operand that is a number or a label, possibly with an addend.
struct Value {
  // Stays 0 when there is a label; the fixup then supplies the word.
  uint32_t number = 0;
  std::string label;
  int64_t addend = 0;
};

// Works on two kinds of state. tokens_ and next_ belong to the current line, and each directive
// sets next_ past its keyword, reads its fields and calls End to refuse leftovers. blocks_,
// labels_, segments_ and sections_ last for the whole text. current_ says whether blocks_.back()
// still takes entries.
class SceneParser {
 public:
  // Section 0 exists from the start, so that settings and blocks above any 'frame' line have
  // somewhere to go.
  SceneParser(uint32_t memorySize) : memorySize_(memorySize), sections_(1) {}

  void Parse(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
      ++line_;
      ParseLine(line);
    }
    // No line follows to close the last block, and closing is what encodes a matrix and checks for
    // overlaps.
    CloseBlock();
  }

  // Nothing but blank lines and comments.
  bool Empty() const { return empty_; }

  // Fixups come first because AddBlocks copies the words into the frames; a word filled in later
  // would not reach them.
  Scene Build(const std::string& name) {
    for (const Fixup& fixup : fixups_) {
      // The sum is made in 64 bits and cut to 32: a label at 0x1000 with an addend of -8 gives
      // 0xFF8.
      blocks_[fixup.block].words[fixup.word] = static_cast<uint32_t>(LabelValue(fixup.label, fixup.line) + fixup.addend);
    }
    Scene scene;
    scene.name = name;
    // With 'frame' lines, section 0 is no frame of its own: its settings are the defaults and its
    // blocks join the first frame. Without them it is the only frame.
    const size_t first = sections_.size() > 1 ? 1 : 0;
    std::optional<uint32_t> viWidth = sections_[0].viWidth;
    std::optional<StartRef> start = sections_[0].start;
    for (size_t s = first; s < sections_.size(); ++s) {
      const Section& section = sections_[s];
      // Both variables live outside the loop, so a frame that sets neither keeps what the frame
      // before it had.
      if (section.viWidth) viWidth = section.viWidth;
      if (section.start) start = section.start;
      const int frame = static_cast<int>(scene.frames.size() + 1);
      // Section s was opened by entry s - 1 of frameLines_. Without 'frame' lines the last line of
      // the text is named.
      const int line = frameLines_.empty() ? line_ : frameLines_[s - 1];
      if (!viWidth) throw ParseError{line, NoSetting(frame, "VI width", "vi-width WIDTH")};
      if (!start) throw ParseError{line, NoSetting(frame, "task start", "start LIST")};
      SceneFrame out{*viWidth, StartAddress(*start), {}, {}};
      // s is 1 only in a text with 'frame' lines. The blocks of section 0 go in ahead of the
      // frame's own.
      if (s == 1) AddBlocks(sections_[0], &out);
      AddBlocks(section, &out);
      scene.frames.push_back(std::move(out));
    }
    return scene;
  }

 private:
  static std::string NoSetting(int frame, const std::string& what, const std::string& directive) {
    return "frame " + std::to_string(frame) + " has no " + what + ": expected '" + directive + "' before it or in it";
  }

  void AddBlocks(const Section& section, SceneFrame* frame) const {
    for (size_t index : section.blocks) frame->blocks.push_back({blocks_[index].physical, blocks_[index].words});
  }

  // Blames the current line. Code that must name another line throws ParseError itself or changes
  // line_ first.
  [[noreturn]] void Fail(const std::string& message) const { throw ParseError{line_, message}; }

  // Cuts off the comment, splits the rest, takes a leading label, and then tries block keywords,
  // directives and at last an entry of the open block.
  void ParseLine(const std::string& raw) {
    std::vector<std::string_view> tokens;
    std::string_view rest(raw);
    // Without a '#', find gives npos and the line stays whole.
    rest = rest.substr(0, rest.find('#'));
    while (true) {
      // Counting '\r' as a space lets files with Windows line endings parse alike.
      const size_t begin = rest.find_first_not_of(" \t\r");
      if (begin == std::string_view::npos) break;
      const size_t end = rest.find_first_of(" \t\r", begin);
      tokens.push_back(rest.substr(begin, end == std::string_view::npos ? end : end - begin));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end);
    }
    if (tokens.empty()) return;
    empty_ = false;
    // The entry may follow its label on the same line; the label is dropped from the tokens and
    // parsing goes on.
    if (tokens[0].size() > 1 && tokens[0].back() == ':') {
      DefineLabelHere(tokens[0].substr(0, tokens[0].size() - 1));
      tokens.erase(tokens.begin());
      if (tokens.empty()) return;
    }
    // The tokens are views into the line that Parse reuses for the next one, so whatever outlasts
    // the line has to be copied into a string.
    tokens_ = tokens;
    const std::string_view keyword = tokens[0];
    // Keywords are matched before entries, so a block needs no end mark: the next block or
    // directive closes it.
    for (const auto& [name, kind] : BlockKinds) {
      if (keyword == name) return OpenBlock(kind);
    }
    if (keyword == "segment") return DeclareSegment();
    if (keyword == "frame") return StartFrame();
    if (keyword == "vi-width") return SetViWidth();
    if (keyword == "start") return SetStart();
    // Each directive closes the open block, so an entry right after one ends up here too.
    if (!current_) {
      Fail("expected a block ('dl', 'matrix', 'vertices', 'lights', 'viewport', 'words') or a directive "
           "('segment', 'frame', 'vi-width', 'start'), found '" + std::string(keyword) + "'");
    }
    ParseEntry();
  }

  // Operands, read one after another from the line's tokens.
  std::string_view Next(const std::string& what) {
    if (next_ >= tokens_.size()) Fail("expected " + what + ", found the end of the line");
    return tokens_[next_++];
  }
  bool More() const { return next_ < tokens_.size(); }
  void End() {
    if (More()) Fail("expected the end of the line, found '" + std::string(tokens_[next_]) + "'");
  }

  // Both bounds are inclusive, and 64 bits let one function serve signed fields and unsigned ones
  // of up to 32 bits.
  int64_t Integer(const std::string& what, int64_t low, int64_t high) {
    const std::string_view token = Next(what);
    const std::optional<int64_t> value = ParseInteger(token);
    if (!value || *value < low || *value > high) {
      Fail("expected " + what + " (" + std::to_string(low) + " to " + std::to_string(high) + "), found '" +
           std::string(token) + "'");
    }
    return *value;
  }

  // A matrix element as the float it is stored from, inside the 16.16 range:
  // from -32768 to the largest float below 32768.
  float MatrixElement() {
    const std::string_view token = Next("a matrix element");
    const std::optional<double> value = ParseReal(token);
    // The last test repeats the limit after rounding: 32767.9999 is below 32768 as a double but
    // becomes 32768 as a float.
    if (!value || *value < -32768.0 || *value >= 32768.0 || static_cast<float>(*value) >= 32768.0f) {
      Fail("expected a matrix element in the 16.16 range (-32768 to 32767.998), found '" + std::string(token) + "'");
    }
    return static_cast<float>(*value);
  }

  // Screen coordinates in pixels, in steps of a quarter, as 10.2 fixed point.
  uint32_t Pixels(const std::string& what) {
    const std::string_view token = Next(what);
    const std::optional<double> value = ParseReal(token);
    const double quarters = value ? *value * static_cast<double>(GBI_SCREEN_STEPS_PER_PIXEL) : -1;
    // The scaled value must be whole: 10.25 gives 41 and passes, 10.3 gives 41.2 and fails. A
    // token that is no number was set to -1 above.
    if (!value || quarters < 0 || quarters > gbi_screen_x(~0u) || quarters != std::floor(quarters)) {
      Fail("expected " + what + " in pixels (0 to 1023.75, in steps of 0.25), found '" + std::string(token) + "'");
    }
    return static_cast<uint32_t>(quarters);
  }

  // Names of one table or numbers, joined with '|'.
  uint32_t Flags(const std::string& what, std::span<const GbiName> names, uint32_t high) {
    const std::string_view token = Next(what);
    uint32_t value = 0;
    size_t begin = 0;
    // Runs once more when begin equals the size, so that the empty part after a trailing '|' is
    // seen and refused, as in 'G_FOG|'.
    while (begin <= token.size()) {
      const size_t end = std::min(token.find('|', begin), token.size());
      const std::string_view part = token.substr(begin, end - begin);
      const std::optional<uint32_t> named = ValueOfName(names, part);
      const std::optional<int64_t> number = ParseInteger(part);
      // A name is tried before a number, and only numbers are compared with high.
      if (named) {
        value |= *named;
      } else if (number && *number >= 0 && *number <= high) {
        value |= static_cast<uint32_t>(*number);
      } else {
        std::string known;
        for (const GbiName& name : names) known += (known.empty() ? "" : ", ") + std::string(name.name);
        Fail("expected " + what + " (" + known + " or a number, joined with '|'), found '" + std::string(part) + "'");
      }
      begin = end + 1;
    }
    return value;
  }

  // A 32-bit number, or a label with an optional +N or -N.
  Value Address(const std::string& what) {
    const std::string_view token = Next(what);
    Value value;
    if (const std::optional<int64_t> number = ParseInteger(token)) {
      // Negative numbers are kept in two's complement, so -1 becomes 0xFFFFFFFF.
      if (*number < INT32_MIN || *number > UINT32_MAX) Fail("expected " + what + " of 32 bits, found '" + std::string(token) + "'");
      value.number = static_cast<uint32_t>(*number);
      return value;
    }
    const size_t sign = token.find_first_of("+-");
    value.label = std::string(token.substr(0, sign));
    if (sign != std::string_view::npos) {
      // A '+' is skipped, but a '-' is left for ParseInteger to read: LABEL+8 passes on 8 and
      // LABEL-8 passes on -8.
      const std::optional<int64_t> addend = ParseInteger(token.substr(sign + (token[sign] == '+')));
      // ParseInteger accepts a sign of its own, so LABEL+-8 would pass without the extra tests.
      // addend is tested first, which guarantees that a character follows the sign.
      if (!addend || token[sign + 1] == '-' || token[sign + 1] == '+') {
        Fail("expected " + what + " as LABEL+N, found '" + std::string(token) + "'");
      }
      value.addend = *addend;
    }
    if (!IsName(value.label)) Fail("expected " + what + " (a number or a label), found '" + std::string(token) + "'");
    return value;
  }

  void DefineLabel(std::string_view name, Place place) {
    if (!IsName(name)) Fail("expected a label name (letters, digits and '_'), found '" + std::string(name) + "'");
    // emplace keeps an existing entry and returns it, which gives the line of the first
    // definition. Labels are shared by all frames of the scene.
    const auto [existing, added] = labels_.emplace(std::string(name), Label{place, line_});
    if (!added) Fail("label '" + std::string(name) + "' is already defined at line " + std::to_string(existing->second.line));
  }

  void DefineLabelHere(std::string_view name) {
    // A matrix has no words until it is closed, so there is no offset to give a label inside it.
    if (!current_ || blocks_.back().kind == BlockKind::Matrix) {
      Fail("a label line belongs inside a block of commands or records, before the entry it names");
    }
    const Block& block = blocks_.back();
    // The bytes written so far lead to the next entry: after two commands, or four words, in a
    // block at 0x100 the label lies at 0x110.
    DefineLabel(name, {block.place.region, block.place.offset + static_cast<uint32_t>(4 * block.words.size())});
  }

  // Relies on Placement, which gives out a region only once that segment has a base.
  uint32_t Physical(Place place) const {
    return place.region < 0 ? place.offset : *segments_[place.region] + place.offset;
  }

  // Gives the address as a command holds it, so a label in a segment stays segmented and is not
  // turned into a physical address.
  uint32_t LabelValue(const std::string& name, int line) const {
    const auto found = labels_.find(name);
    if (found == labels_.end()) throw ParseError{line, "undefined label '" + name + "'"};
    const Place& place = found->second.place;
    return place.region < 0 ? place.offset : gbi_segmented(place.region, place.offset);
  }

  // Unlike a command's word, a task start is physical: offset 0x40 in a segment with base 0x10000
  // gives 0x10040.
  uint32_t StartAddress(const StartRef& start) const {
    uint32_t address = start.address;
    if (!start.label.empty()) {
      const auto found = labels_.find(start.label);
      if (found == labels_.end()) throw ParseError{start.line, "undefined label '" + start.label + "'"};
      address = Physical(found->second.place);
    }
    if (address % 8 || address > memorySize_ - 8) {
      throw ParseError{start.line, "expected a task start inside RDRAM (below " + Hex(memorySize_) +
                                       ") at a multiple of 8, found " + Hex(address)};
    }
    return address;
  }

  // Records where the segment's blocks lie in RDRAM. It adds no words, so a display list still has
  // to set the segment with a command of its own.
  void DeclareSegment() {
    CloseBlock();
    next_ = 1;
    const int segment = static_cast<int>(Integer("a segment number", 1, 15));
    const int64_t base = Integer("the segment's base address", 0, memorySize_ - 8);
    End();
    if (base % 8) Fail("expected the segment's base at a multiple of 8, found " + Hex(base));
    // The base must not change later, because blocks already opened have worked out their physical
    // address from it.
    if (segments_[segment]) Fail("segment " + std::to_string(segment) + " is already declared at line " + std::to_string(segmentLines_[segment]));
    segments_[segment] = static_cast<uint32_t>(base);
    segmentLines_[segment] = line_;
  }

  void StartFrame() {
    // Must come before the new section is added: CloseBlock compares the open block with the
    // blocks of sections_.back().
    CloseBlock();
    next_ = 1;
    End();
    sections_.emplace_back();
    frameLines_.push_back(line_);
  }

  void SetViWidth() {
    CloseBlock();
    next_ = 1;
    // Belongs to the current section; a second 'vi-width' in it replaces the first.
    sections_.back().viWidth = static_cast<uint32_t>(Integer("the VI width in pixels", 1, 4095));
    End();
  }

  void SetStart() {
    CloseBlock();
    next_ = 1;
    const Value value = Address("the display list the task starts at");
    End();
    if (value.addend) Fail("expected the task's start as a label or an address, without an addend");
    sections_.back().start = StartRef{value.label, value.number, line_};
  }

  // KIND [NAME] [at ADDRESS | at LABEL | in SEGMENT [at OFFSET]]
  void OpenBlock(BlockKind kind) {
    // Comes before Placement, which reads the ends that CloseBlock records for the block before.
    CloseBlock();
    next_ = 1;
    Block block{{}, kind, {}, 0, line_, {}, {}};
    // Any other word here is the block's name, so a block cannot be called 'at' or 'in'.
    if (More() && tokens_[next_] != "at" && tokens_[next_] != "in") block.name = std::string(Next("a name"));
    block.place = Placement();
    End();
    const uint32_t alignment = kind == BlockKind::Words ? 4 : 8;
    // Testing the offset is enough, because a segment's base is itself a multiple of 8.
    if (block.place.offset % alignment) {
      Fail("expected the block at a multiple of " + std::to_string(alignment) + ", found " + Hex(block.place.offset));
    }
    block.physical = Physical(block.place);
    if (!block.name.empty()) DefineLabel(block.name, block.place);
    blocks_.push_back(std::move(block));
    sections_.back().blocks.push_back(blocks_.size() - 1);
    current_ = true;
  }

  Place Placement() {
    if (!More()) {
      if (!last_) Fail("expected the first block's place: 'at ADDRESS' or 'in SEGMENT'");
      // Goes on in the region of the block before, rounded up to 8: after an end at 0x10C the next
      // block starts at 0x110.
      return {last_->region, (last_->offset + 7) & ~7u};
    }
    const std::string_view keyword = Next("'at' or 'in'");
    if (keyword == "in") {
      const int segment = static_cast<int>(Integer("a segment number", 1, 15));
      if (!segments_[segment]) {
        Fail("segment " + std::to_string(segment) + " has no base: expected 'segment " + std::to_string(segment) +
             " BASE' before this block");
      }
      if (More()) {
        if (Next("'at'") != "at") Fail("expected 'at OFFSET' after the segment, found '" + std::string(tokens_[next_ - 1]) + "'");
        return {segment, static_cast<uint32_t>(Integer("an offset in the segment", 0, 0xFFFFFF))};
      }
      // Follows the block last closed in this segment, or starts at offset 0 when there was none.
      return {segment, (segmentEnds_[segment] + 7) & ~7u};
    }
    if (keyword != "at") Fail("expected 'at' or 'in', found '" + std::string(keyword) + "'");
    const Value value = Address("an address or a label");
    if (value.label.empty()) return {-1, value.number};
    // A place cannot wait for a fixup, because the block's labels and bounds are worked out from
    // it at once.
    const auto found = labels_.find(value.label);
    if (found == labels_.end()) Fail("undefined label '" + value.label + "' (a block is placed only at a label defined above it)");
    return {found->second.place.region, static_cast<uint32_t>(found->second.place.offset + value.addend)};
  }

  // Adds nothing itself; it only checks that this many more words would still fit. The ends are
  // 64-bit sums, so a block near the top of the 32-bit range cannot wrap round to a small end.
  void Grow(size_t words) {
    Block& block = blocks_.back();
    const uint64_t end = uint64_t{block.physical} + 4 * (block.words.size() + words);
    const uint64_t offsetEnd = uint64_t{block.place.offset} + 4 * (block.words.size() + words);
    if (end > memorySize_) {
      Fail("this entry reaches " + Hex(end) + ", outside RDRAM (" + Hex(memorySize_) + " bytes)");
    }
    if (block.place.region >= 0 && offsetEnd > 0x1000000) Fail("this entry reaches past the 16 MiB of a segment");
  }

  void CloseBlock() {
    if (!current_) return;
    current_ = false;
    Block& block = blocks_.back();
    if (block.kind == BlockKind::Matrix) {
      // Only too few numbers can be found here, since ParseEntry refuses a seventeenth.
      if (block.numbers.size() != 16) {
        throw ParseError{block.line, "expected 16 numbers in the matrix, found " + std::to_string(block.numbers.size())};
      }
      // Grow reports at line_, which by now is the line that closed the block, so the line that
      // opened the matrix is put in its place for the check.
      const int saved = line_;
      line_ = block.line;
      Grow(GBI_MTX_WORDS);
      line_ = saved;
      block.words.resize(GBI_MTX_WORDS);
      gbi_encode_mtx(block.numbers.data(), block.words.data());
    }
    const uint32_t size = static_cast<uint32_t>(4 * block.words.size());
    for (size_t other : sections_.back().blocks) {
      const Block& earlier = blocks_[other];
      if (&earlier == &block) continue;
      // Two ranges overlap when each starts before the other ends. Blocks that only touch, such as
      // 0x100 to 0x140 and 0x140 to 0x180, pass.
      if (block.physical < earlier.physical + 4 * earlier.words.size() && earlier.physical < block.physical + size) {
        throw ParseError{block.line, "this block overlaps the block of line " + std::to_string(earlier.line) +
                                         " (a later frame may overwrite it; one frame may not)"};
      }
    }
    // Where a block without a place of its own will follow.
    last_ = Place{block.place.region, block.place.offset + size};
    if (block.place.region >= 0) segmentEnds_[block.place.region] = block.place.offset + size;
  }

  void Append(std::initializer_list<uint32_t> words) {
    Grow(words.size());
    Block& block = blocks_.back();
    block.words.insert(block.words.end(), words);
  }

  // Appends the words and fills the one at index later if its value is a label.
  void AppendWith(const Value& value, size_t index, std::initializer_list<uint32_t> words) {
    // Noted before Append, while the size of words is still the index of the first new word.
    if (!value.label.empty()) fixups_.push_back({blocks_.size() - 1, blocks_.back().words.size() + index, value.label, value.addend, line_});
    Append(words);
  }

  void AppendCommand(const GbiCommand& command, const Value& address = {}) {
    // A label always goes to w1, at index 1, which holds 0 until Build fills it in.
    AppendWith(address, 1, {command.w0, address.label.empty() ? command.w1 : 0});
  }

  void ParseEntry() {
    // An entry has no keyword to skip, so reading starts at the first token.
    next_ = 0;
    switch (blocks_.back().kind) {
      case BlockKind::DisplayList:
        return ParseCommand();
      case BlockKind::Matrix:
        // The 16 numbers may be spread over lines in any way; they gather in numbers until the
        // block closes.
        while (More()) {
          if (blocks_.back().numbers.size() == 16) Fail("expected 16 numbers in the matrix, found more");
          blocks_.back().numbers.push_back(MatrixElement());
        }
        return;
      case BlockKind::Vertices: {
        const auto x = Integer("the vertex's x", INT16_MIN, INT16_MAX);
        const auto y = Integer("the vertex's y", INT16_MIN, INT16_MAX);
        const auto z = Integer("the vertex's z", INT16_MIN, INT16_MAX);
        // The range covers both uses of the byte, an unsigned colour and a signed normal: -1 and
        // 255 are stored alike as 0xFF.
        const auto r = Integer("a colour byte or normal x", -128, 255);
        const auto g = Integer("a colour byte or normal y", -128, 255);
        const auto b = Integer("a colour byte or normal z", -128, 255);
        const auto a = More() ? Integer("the alpha byte", 0, 255) : 255;
        End();
        uint32_t words[GBI_VTX_WORDS];
        gbi_encode_vtx(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), static_cast<uint8_t>(r),
                       static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a), words);
        return Append({words[0], words[1], words[2], words[3]});
      }
      case BlockKind::Lights: {
        const auto r = Integer("the light's red", 0, 255);
        const auto g = Integer("the light's green", 0, 255);
        const auto b = Integer("the light's blue", 0, 255);
        int64_t direction[3] = {0, 0, 0};
        // The direction is left out as a whole or given in full; after its first number the other
        // two are required.
        if (More()) {
          direction[0] = Integer("the direction's x", -128, 127);
          direction[1] = Integer("the direction's y", -128, 127);
          direction[2] = Integer("the direction's z", -128, 127);
        }
        End();
        uint32_t words[GBI_LIGHT_WORDS];
        gbi_encode_light(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                         static_cast<int8_t>(direction[0]), static_cast<int8_t>(direction[1]),
                         static_cast<int8_t>(direction[2]), words);
        return Append({words[0], words[1], words[2], words[3]});
      }
      case BlockKind::Viewport: {
        int16_t values[6];
        const char* names[6] = {"the scale's x", "the scale's y", "the scale's z", "the centre's x", "the centre's y", "the centre's z"};
        for (int i = 0; i < 6; ++i) values[i] = static_cast<int16_t>(Integer(std::string(names[i]) + " in quarter pixels", INT16_MIN, INT16_MAX));
        End();
        uint32_t words[GBI_VP_WORDS];
        gbi_encode_vp(values[0], values[1], values[2], values[3], values[4], values[5], words);
        return Append({words[0], words[1], words[2], words[3]});
      }
      case BlockKind::Words:
        // Takes any number of words on a line, each appended by itself, hence the index 0.
        while (More()) {
          const Value value = Address("a word");
          AppendWith(value, 0, {value.number});
        }
        return;
    }
  }

  // Finds the command's row, reads its operands in order, encodes them and appends the two words.
  // A numeric opcode or a name without a row is read by its words instead.
  void ParseCommand() {
    const std::string_view name = Next("a command");
    const std::optional<uint32_t> opcode = ValueOfName(OpcodeNames(), name);
    if (!opcode) {
      const std::optional<int64_t> number = ParseInteger(name);
      if (!number) Fail("unknown command '" + std::string(name) + "'");
      if (*number < 0 || *number > 0xFF) Fail("expected an opcode byte (0 to 255), found '" + std::string(name) + "'");
      return RawCommand(static_cast<uint32_t>(*number));
    }
    // Only the first operand is read through this row, so any row of the command serves and 0 is
    // just a value to ask with.
    const CommandForm* form = FormOf(*opcode, 0);
    if (!form) return RawCommand(*opcode);
    int64_t values[MaxOperands] = {};
    Value address;
    // Points into the static tables, so it stays valid when form changes inside the loop.
    const Operand* addressOperand = nullptr;
    // The count is read again on each turn, as form may have changed: G_MW_NUMLIGHT leaves two
    // operands and G_MW_SEGMENT three.
    for (size_t i = 0; i < form->operands.size(); ++i) {
      const Operand& operand = form->operands[i];
      values[i] = ReadOperand(operand, &address);
      if (IsAddress(operand.kind)) addressOperand = &operand;
      // The first operand may pick the row of the rest (G_MOVEWORD's index).
      if (i == 0) form = FormOf(*opcode, static_cast<uint32_t>(values[0]));
    }
    End();
    const GbiCommand command = form->encode(values);
    if (!addressOperand) return AppendCommand(command);
    if (addressOperand->kind == OperandKind::RecordAddress) return AppendReading(name, command, address);
    if (addressOperand->kind == OperandKind::ListAddress) {
      FlagOutside(name, "targets", address, GBI_COMMAND_BYTES, "the task ends there");
    }
    AppendCommand(command, address);
  }

  // The kinds whose value fills the whole of w1. Only these may be labels, because a fixup
  // replaces an entire word.
  static bool IsAddress(OperandKind kind) {
    return kind == OperandKind::RecordAddress || kind == OperandKind::ListAddress || kind == OperandKind::Word;
  }

  // One operand of a command's text form; an address's label, if it has one,
  // into address.
  int64_t ReadOperand(const Operand& operand, Value* address) {
    const std::string what(operand.what);
    const uint32_t high = static_cast<uint32_t>(operand.high);
    switch (operand.kind) {
      case OperandKind::MatrixParameters:
      case OperandKind::MatrixStack:
        return Flags(what, MatrixParameterNames(), high);
      case OperandKind::MoveMemIndex:
        return Flags(what, MoveMemIndexNames(), high);
      case OperandKind::MoveWordIndex:
        return Flags(what, MoveWordIndexNames(), high);
      case OperandKind::GeometryMode:
        return Flags(what, GeometryModeNames(), high);
      case OperandKind::ListKind: {
        const std::string_view kind = Next(what);
        if (kind != "G_DL_PUSH" && kind != "G_DL_NOPUSH") {
          Fail("expected G_DL_PUSH (call) or G_DL_NOPUSH (branch), found '" + std::string(kind) + "'");
        }
        return kind == "G_DL_PUSH" ? G_DL_PUSH : G_DL_NOPUSH;
      }
      case OperandKind::Number:
        return Integer(what, operand.low, operand.high);
      case OperandKind::OptionalNumber:
        return More() ? Integer(what, operand.low, operand.high) : 0;
      case OperandKind::Pixels:
        return Pixels(what);
      case OperandKind::RecordAddress:
      case OperandKind::ListAddress:
      case OperandKind::Word:
        *address = Address(what);
        // For a label this is 0, and the label itself reaches AppendCommand through address.
        return address->number;
    }
    return 0;
  }

  // OPCODE [LOW24 W1]: any command by its words.
  void RawCommand(uint32_t opcode) {
    uint32_t low = 0;
    Value w1;
    // Both numbers or neither: once the low bits are given, w1 has to follow.
    if (More()) {
      low = static_cast<uint32_t>(Integer("the low 24 bits of w0", 0, 0xFFFFFF));
      w1 = Address("w1");
    }
    End();
    AppendCommand(gbi_other(opcode, low, w1.number), w1);
  }

 public:
  // Commands whose address lies outside RDRAM whatever their segment's base:
  // the line and what the plugin does with them.
  std::vector<std::pair<int, std::string>> warnings_;

 private:
  // A command that reads the record at address, flagged when the record lies
  // outside RDRAM.
  void AppendReading(std::string_view name, GbiCommand command, const Value& address) {
    // A size of 0 means there is no record to check.
    if (const uint32_t bytes = gbi_record_bytes(command.w0)) {
      FlagOutside(name, "reads", address, bytes, "the plugin skips it");
    }
    AppendCommand(command, address);
  }

  // The offset alone already reaches past the end: a segment's base only adds
  // to it.
  void FlagOutside(std::string_view command, const char* verb, const Value& address, uint32_t length,
                   const char* consequence) {
    // Only plain numbers are judged, since a label's address is not known before Build. Against 8
    // MiB, 8 bytes at 0x7FFFFC end at 0x800004 and are flagged, while an end at exactly 0x800000
    // is not.
    if (!address.label.empty() || gbi_segment_offset(address.number) + uint64_t{length} <= memorySize_) return;
    warnings_.emplace_back(line_, std::string(command) + " " + verb + " " + Hex(address.number) + ", outside RDRAM (" +
                                      Hex(memorySize_) + " bytes): " + consequence);
  }

  // Must be at least 8, because the checks subtract the size of one command from it.
  const uint32_t memorySize_;
  int line_ = 0;
  bool empty_ = true;
  std::vector<std::string_view> tokens_;
  size_t next_ = 0;
  std::vector<Block> blocks_;
  bool current_ = false;
  // The end of the block closed last; empty until one is closed, so the first block has to name
  // its place.
  std::optional<Place> last_;
  std::vector<Section> sections_;
  std::vector<int> frameLines_;
  std::unordered_map<std::string, Label> labels_;
  // Indexed by segment number; entry 0 stays unused, as numbers begin at 1.
  std::array<std::optional<uint32_t>, 16> segments_{};
  std::array<int, 16> segmentLines_{};
  std::array<uint32_t, 16> segmentEnds_{};
  std::vector<Fixup> fixups_;
};

}  // namespace

// Cuts the folders off first, so a dot in a folder's name does not count: a/b.c/d.txt gives d. A
// name whose only dot comes first, such as .scene, stays whole.
std::string FileStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool ParseSceneText(std::string_view text, const std::string& file, Scene* scene, std::string* error,
                    uint32_t memorySize, std::vector<std::string>* warnings) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first token and hide its keyword.
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  // The scene is assigned only after Build returns, so a failed parse leaves it unchanged.
  // Messages quote tokens of the input, which is why they pass through PrintableText.
  try {
    SceneParser parser(memorySize);
    parser.Parse(text);
    if (parser.Empty()) {
      *error = file + ": holds no scene: expected at least 'vi-width WIDTH', 'start LIST' and a 'dl' block, found " +
               (text.empty() ? "an empty file" : "only comments and blank lines");
      return false;
    }
    *scene = parser.Build(FileStem(file));
    // Handed over only once the scene is built; after an error the caller gets the error alone.
    if (warnings) {
      for (const auto& [line, warning] : parser.warnings_) {
        warnings->push_back(file + ":" + std::to_string(line) + ": warning: " + warning);
      }
    }
    return true;
  } catch (const ParseError& failure) {
    *error = file + ":" + std::to_string(failure.line) + ": " + PrintableText(failure.message);
    return false;
  }
}

// Reads the whole file before parsing and takes the largest RDRAM as the bound for blocks and
// addresses.
bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error, std::vector<std::string>* warnings) {
  std::string text;
  if (!ReadInputFile(path, MaxSceneFileSize, "a scene file of at most 64 MiB", &text, error)) return false;
  return ParseSceneText(text, path, scene, error, GBI_LARGEST_RDRAM, warnings);
}
