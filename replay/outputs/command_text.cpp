/*
 * Turns the two words of a display list command into text. DescribeCommand writes the command from
 * the words alone, by its form if it has one and as raw hex if not; CommandNotes spells out packed
 * fields and resolves image addresses through the context's segments. ListingLine joins both
 * behind the depth, address and raw words, and it alone changes the segments. Lines sharing a
 * context must therefore be made in the order the commands run, or later addresses resolve against
 * the wrong bases.
 */
#include "replay/outputs/command_text.h"

#include <cstdio>
#include <span>
#include <string_view>

#include "dlist/gbi.h"
#include "replay/inputs/command_forms.h"
#include "replay/inputs/gbi_names.h"

namespace {
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Address(uint32_t value) { return Hex(value, 8); }

std::string Name(std::span<const GbiName> names, uint32_t value, int digits) {
  std::string_view name = NameOfValue(names, value);
  return name.empty() ? Hex(value, digits) : std::string(name);
}

// Screen coordinates in 10.2 fixed point, as pixels.
std::string Pixels(uint32_t fixed) {
  char text[16];
  // %g drops trailing zeros: 40 gives 10 and 5 gives 1.25. Its six significant digits just hold
  // the largest 10.2 value, 1023.75.
  std::snprintf(text, sizeof text, "%g", gbi_screen_pixels(fixed));
  return text;
}

std::string Corner(uint32_t word) { return Pixels(gbi_screen_x(word)) + " " + Pixels(gbi_screen_y(word)); }

std::string GeometryMode(uint32_t mask) {
  std::string text;
  for (const GbiName& bit : GeometryModeNames()) {
    if (!(mask & bit.value)) continue;
    text += (text.empty() ? "" : "|") + std::string(bit.name);
    mask &= ~bit.value;
  }
  // Bits no name has cleared follow as one hex number. A zero mask gives 0x00000000, so the
  // operand is never blank.
  if (mask || text.empty()) text += (text.empty() ? "" : "|") + Hex(mask, 8);
  return text;
}

// Each of the three flags is written whether set or clear. Other bits are kept in hex: 0x40 adds
// |0x40.
std::string MatrixParameters(uint32_t parameters) {
  std::string text = parameters & G_MTX_PROJECTION ? "G_MTX_PROJECTION" : "G_MTX_MODELVIEW";
  text += parameters & G_MTX_LOAD ? "|G_MTX_LOAD" : "|G_MTX_MUL";
  text += parameters & G_MTX_PUSH ? "|G_MTX_PUSH" : "|G_MTX_NOPUSH";
  if (parameters & ~7u) text += "|" + Hex(parameters & ~7u, 2);
  return text;
}

// One operand of a command's text form, as the scene parser reads it back.
std::string OperandText(const Operand& operand, int64_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  switch (operand.kind) {
    case OperandKind::MatrixParameters:
      return MatrixParameters(bits);
    case OperandKind::MatrixStack:
      return bits & G_MTX_PROJECTION ? "G_MTX_PROJECTION" : "G_MTX_MODELVIEW";
    case OperandKind::MoveMemIndex:
      return Name(MoveMemIndexNames(), bits, 2);
    case OperandKind::MoveWordIndex:
      return Name(MoveWordIndexNames(), bits, 2);
    case OperandKind::GeometryMode:
      return GeometryMode(bits);
    case OperandKind::ListKind:
      return bits == G_DL_PUSH ? "G_DL_PUSH" : "G_DL_NOPUSH";
    case OperandKind::Number:
    case OperandKind::OptionalNumber:
      // Without hexDigits the full signed value is written, so a negative number keeps its sign;
      // bits would show it as a large unsigned one.
      return operand.hexDigits ? Hex(bits, operand.hexDigits) : std::to_string(value);
    case OperandKind::Pixels:
      return Pixels(bits);
    case OperandKind::RecordAddress:
    case OperandKind::ListAddress:
    case OperandKind::Word:
      return Address(bits);
  }
  return {};
}
}  // namespace

std::string DescribeCommand(uint32_t w0, uint32_t w1) {
  const uint32_t opcode = gbi_opcode(w0);
  const std::string_view name = NameOfValue(OpcodeNames(), opcode);
  int64_t values[MaxOperands] = {};
  // A command's first operand can choose its form. The form for 0 is decoded just to read that
  // operand, so every form of an opcode must keep it in the same place; the chosen form then
  // decodes the words again.
  if (const CommandForm* any = FormOf(opcode, 0)) {
    any->decode(w0, w1, values);
    const CommandForm& form = *FormOf(opcode, static_cast<uint32_t>(values[0]));
    form.decode(w0, w1, values);
    std::string text(name);
    for (size_t i = 0; i < form.operands.size(); ++i) {
      // A zero here is left out of the text, so its absence must mean zero when read back.
      if (form.operands[i].kind == OperandKind::OptionalNumber && !values[i]) continue;
      text += " " + OperandText(form.operands[i], values[i]);
    }
    return text;
  }
  const std::string operands = " " + Hex(gbi_low24(w0), 6) + " " + Hex(w1, 8);
  if (name.empty()) return Hex(opcode, 2) + operands;
  // A named command with no bits set beyond its opcode is just its name; an unnamed one always
  // shows its operands.
  return std::string(name) + (gbi_low24(w0) || w1 ? operands : "");
}

namespace {
// The field has three bits, so all eight values need an entry; the last three stand as raw
// numbers.
const char* const Formats[8] = {"G_IM_FMT_RGBA", "G_IM_FMT_YUV", "G_IM_FMT_CI", "G_IM_FMT_IA",
                                "G_IM_FMT_I",    "0x5",          "0x6",         "0x7"};
const char* const Sizes[4] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};

// With 0x100000 in the low 24 bits, the format is 0 and the size 2: G_IM_FMT_RGBA G_IM_SIZ_16b.
std::string Format(uint32_t w0) { return std::string(Formats[w0 >> 21 & 7]) + " " + Sizes[w0 >> 19 & 3]; }

std::string Tile(uint32_t w1) { return "tile " + std::to_string(w1 >> 24 & 7); }

std::string Rgba(uint32_t color) {
  return "rgba " + std::to_string(color >> 24) + " " + std::to_string(color >> 16 & 0xFF) + " " +
         std::to_string(color >> 8 & 0xFF) + " " + std::to_string(color & 0xFF);
}

std::string Image(const ListingContext& context, uint32_t segmented) {
  return "image " + Address(gbi_resolve_segmented(context.segments, segmented));
}

// Texture coordinates in 10.2 fixed point.
std::string TexelPair(uint32_t word) { return Corner(word); }

// The other-mode fields by their shift, in the high word and the low word.
struct OtherModeField {
  uint32_t shift;
  const char* name;
};
constexpr OtherModeField HighFields[] = {
    {4, "G_MDSFT_ALPHADITHER"}, {6, "G_MDSFT_RGBDITHER"},   {8, "G_MDSFT_COMBKEY"},     {9, "G_MDSFT_TEXTCONV"},
    {12, "G_MDSFT_TEXTFILT"},   {14, "G_MDSFT_TEXTLUT"},    {16, "G_MDSFT_TEXTLOD"},    {17, "G_MDSFT_TEXTDETAIL"},
    {19, "G_MDSFT_TEXTPERSP"},  {20, "G_MDSFT_CYCLETYPE"},  {22, "G_MDSFT_COLORDITHER"}, {23, "G_MDSFT_PIPELINE"}};
constexpr OtherModeField LowFields[] = {
    {0, "G_MDSFT_ALPHACOMPARE"}, {2, "G_MDSFT_ZSRCSEL"}, {3, "G_MDSFT_RENDERMODE"}, {16, "G_MDSFT_BLENDER"}};

// The shift must match a field's exactly, or the number itself is shown. Low bits 0x1402 in w0
// give shift 20 and length 2, so G_MDSFT_CYCLETYPE with HighFields; w1 is shown unshifted.
std::string OtherMode(std::span<const OtherModeField> fields, uint32_t w0, uint32_t w1) {
  const uint32_t shift = w0 >> 8 & 0xFF, length = w0 & 0xFF;
  std::string name = "shift " + std::to_string(shift);
  for (const OtherModeField& field : fields) {
    if (field.shift == shift) name = field.name;
  }
  return name + ", length " + std::to_string(length) + ", bits " + Hex(w1, 8);
}
}  // namespace

std::string CommandNotes(const ListingContext& context, uint32_t w0, uint32_t w1) {
  switch (gbi_opcode(w0)) {
    case G_SETTIMG:
    case G_SETCIMG:
      // The width is stored less one: 0x13F is 320.
      return Format(w0) + ", width " + std::to_string((w0 & 0xFFF) + 1) + ", " + Image(context, w1);
    case G_SETZIMG:
      return Image(context, w1);
    case G_SETTILE:
      return Tile(w1) + ", " + Format(w0) + ", line " + std::to_string(w0 >> 9 & 0x1FF) + ", tmem " +
             Hex(w0 & 0x1FF, 3) + ", palette " + std::to_string(w1 >> 20 & 0xF) + ", t: clamp/mirror " +
             std::to_string(w1 >> 18 & 3) + " mask " + std::to_string(w1 >> 14 & 0xF) + " shift " +
             std::to_string(w1 >> 10 & 0xF) + ", s: clamp/mirror " + std::to_string(w1 >> 8 & 3) + " mask " +
             std::to_string(w1 >> 4 & 0xF) + " shift " + std::to_string(w1 & 0xF);
    case G_LOADBLOCK:
      return Tile(w1) + ", from " + TexelPair(w0) + ", texels " + std::to_string((w1 >> 12 & 0xFFF) + 1) +
             ", dxt " + Hex(w1 & 0xFFF, 3);
    case G_LOADTILE:
    case G_SETTILESIZE:
      return Tile(w1) + ", from " + TexelPair(w0) + " to " + TexelPair(w1);
    case G_LOADTLUT:
      // Also stored less one: 0xFF in the field is 256 colours.
      return Tile(w1) + ", colours " + std::to_string((w1 >> 14 & 0x3FF) + 1);
    case G_SETFOGCOLOR:
    case G_SETBLENDCOLOR:
    case G_SETENVCOLOR:
      return Rgba(w1);
    case G_SETPRIMCOLOR:
      return Rgba(w1) + ", min level " + std::to_string(w0 >> 8 & 0xFF) + ", lod fraction " + std::to_string(w0 & 0xFF);
    case G_SETOTHERMODE_H:
      return OtherMode(HighFields, w0, w1);
    case G_SETOTHERMODE_L:
      return OtherMode(LowFields, w0, w1);
    case G_TEXTURE:
      return std::string(w0 & 0xFF ? "on" : "off") + ", tile " + std::to_string(w0 >> 8 & 7) + ", levels " +
             std::to_string((w0 >> 11 & 7) + 1) + ", scale s " + Hex(w1 >> 16, 4) + " t " + Hex(w1 & 0xFFFF, 4);
    default:
      return {};
  }
}

std::string ListingLine(ListingContext& context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  char prefix[64];
  // The empty string padded to 2 * depth makes the indent. The buffer holds it whole to depth 15;
  // beyond that snprintf cuts off spaces alone, as the padding comes last.
  std::snprintf(prefix, sizeof prefix, "%u 0x%08X %08X %08X  %*s", depth, address, w0, w1, static_cast<int>(2 * depth), "");
  const std::string notes = CommandNotes(context, w0, w1);
  // Image addresses in later lines resolve against this new base; this command has no notes of its
  // own to affect.
  if (gbi_opcode(w0) == G_MOVEWORD && gbi_moveword_index(w0) == G_MW_SEGMENT) {
    context.segments[gbi_moveword_segment(w0)] = gbi_segment_base(w1);
  }
  return prefix + DescribeCommand(w0, w1) + (notes.empty() ? "" : "  # " + notes);
}
