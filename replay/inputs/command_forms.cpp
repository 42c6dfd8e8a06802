/*
 * Turns operand values into a command's two words and back through one static table of rows. Each
 * row pairs a list of operands with an encode function that reads an array of values and a decode
 * function that fills such an array, so an operand's place in the list is also its index for both.
 * FormOf picks the row by opcode and, for G_MOVEWORD, by the first operand's value, which means a
 * reader needs that value before it can know the remaining operands. The rows have static storage,
 * so the spans and pointers handed out stay valid for the whole run.
 */
#include "replay/inputs/command_forms.h"

namespace {
// The largest value of a field, from its place in the description.
constexpr uint32_t All = ~0u;

using K = OperandKind;

// Fills four values from two packed corners, x before y. The order of the arguments decides which
// corner comes first in the text, so a command that stores its corners the other way round passes
// its words swapped and needs no decoder of its own.
void DecodeCorners(uint32_t upperLeft, uint32_t lowerRight, int64_t* v) {
  v[0] = gbi_screen_x(upperLeft);
  v[1] = gbi_screen_y(upperLeft);
  v[2] = gbi_screen_x(lowerRight);
  v[3] = gbi_screen_y(lowerRight);
}

// Keeps the tables inside the function and returns the first row, with the number of rows in
// count. The lambdas capture nothing, which is what lets them convert to the plain function
// pointers of a row.
const CommandForm* Forms(size_t* count) {
  // The ranges are the fields' own widths.
  static const Operand mtx[] = {{K::MatrixParameters, "the parameters of G_MTX", 0, gbi_parameter_byte(All)},
                                {K::RecordAddress, "the matrix's address", 0, All}};
  static const Operand popmtx[] = {{K::MatrixStack, "the stack of G_POPMTX", 0, gbi_popmtx_projection(All)}};
  static const Operand movemem[] = {{K::MoveMemIndex, "the index of G_MOVEMEM", 0, gbi_parameter_byte(All)},
                                    {K::RecordAddress, "the record's address", 0, All}};
  // A word of all ones passed through a field's own accessor gives that field's largest value, so
  // the bound and the decoder cannot disagree. The count starts at 1, so the parser refuses a
  // G_VTX of no vertices.
  static const Operand vtx[] = {{K::Number, "the first vertex slot", 0, gbi_vtx_first(All)},
                                {K::Number, "the number of vertices", 1, gbi_vtx_count(All)},
                                {K::RecordAddress, "the vertices' address", 0, All}};
  static const Operand dl[] = {{K::ListKind, "G_DL_PUSH or G_DL_NOPUSH", G_DL_PUSH, G_DL_NOPUSH},
                               {K::ListAddress, "the display list's address", 0, All}};
  static const Operand setGeometryMode[] = {{K::GeometryMode, "the geometry mode of G_SETGEOMETRYMODE", 0, All}};
  static const Operand clearGeometryMode[] = {{K::GeometryMode, "the geometry mode of G_CLEARGEOMETRYMODE", 0, All}};
  // Stands first in each of the three G_MOVEWORD lists. The parser reads it through one row and
  // then changes to the row its value selects, so it has to be the same operand in all of them.
  constexpr Operand moveWordIndex{K::MoveWordIndex, "the index of G_MOVEWORD", 0, 0xFF};
  static const Operand moveWordSegment[] = {moveWordIndex,
                                            {K::Number, "a segment number", 0, gbi_moveword_segment(All)},
                                            {K::Number, "the segment's base", 0, gbi_segment_base(All), 6}};
  static const Operand moveWordLights[] = {moveWordIndex,
                                           {K::Number, "the number of directional lights", 0, GBI_LIGHTS - 1}};
  static const Operand moveWord[] = {moveWordIndex,
                                     {K::Number, "the offset of G_MOVEWORD", 0, gbi_moveword_offset(All), 4},
                                     {K::Word, "the value of G_MOVEWORD", 0, All}};
  // The three slots share the bound of corner 0. When the flag is left out, the parser hands over
  // 0 for it, so encode can read four values in either case.
  static const Operand tri1[] = {{K::Number, "a vertex slot", 0, gbi_tri1_slot(All, 0)},
                                 {K::Number, "a vertex slot", 0, gbi_tri1_slot(All, 0)},
                                 {K::Number, "a vertex slot", 0, gbi_tri1_slot(All, 0)},
                                 {K::OptionalNumber, "the flag", 0, gbi_tri1_flag(All)}};
  static const Operand corners[] = {{K::Pixels, "the upper-left x", 0, gbi_screen_x(All)},
                                    {K::Pixels, "the upper-left y", 0, gbi_screen_y(All)},
                                    {K::Pixels, "the lower-right x", 0, gbi_screen_x(All)},
                                    {K::Pixels, "the lower-right y", 0, gbi_screen_y(All)}};
  static const Operand fillColor[] = {{K::Number, "the fill colour's red", 0, gbi_fill_red(All)},
                                      {K::Number, "the fill colour's green", 0, gbi_fill_green(All)},
                                      {K::Number, "the fill colour's blue", 0, gbi_fill_blue(All)},
                                      {K::Number, "the fill colour's alpha", 0, gbi_fill_alpha(All)}};

  // Row order matters only among the -1 rows of one opcode, where the first wins; a row with an
  // exact selector is found wherever it stands.
  static const CommandForm forms[] = {
      {G_MTX, -1, mtx, [](const int64_t* v) { return gbi_mtx(v[0], v[1]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         v[0] = gbi_parameter_byte(w0);
         // An int64_t holds any uint32_t unchanged, so an address such as 0x80000000 stays
         // positive here.
         v[1] = w1;
       }},
      {G_POPMTX, -1, popmtx, [](const int64_t* v) { return gbi_popmtx(v[0] & G_MTX_PROJECTION); },
       [](uint32_t, uint32_t w1, int64_t* v) { v[0] = gbi_popmtx_projection(w1) ? G_MTX_PROJECTION : G_MTX_MODELVIEW; }},
      {G_MOVEMEM, -1, movemem, [](const int64_t* v) { return gbi_movemem(v[0], GBI_LIGHT_RECORD_BYTES, v[1]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         v[0] = gbi_parameter_byte(w0);
         v[1] = w1;
       }},
      {G_VTX, -1, vtx, [](const int64_t* v) { return gbi_vtx(v[0], v[1], v[2]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         v[0] = gbi_vtx_first(w0);
         v[1] = gbi_vtx_count(w0);
         v[2] = w1;
       }},
      {G_DL, -1, dl, [](const int64_t* v) { return v[0] == G_DL_PUSH ? gbi_dl_call(v[1]) : gbi_dl_branch(v[1]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         // Any byte other than G_DL_PUSH reads as a branch, so the value is one of the two that
         // the text form has names for.
         v[0] = gbi_parameter_byte(w0) == G_DL_PUSH ? G_DL_PUSH : G_DL_NOPUSH;
         v[1] = w1;
       }},
      {G_ENDDL, -1, {}, [](const int64_t*) { return gbi_enddl(); }, [](uint32_t, uint32_t, int64_t*) {}},
      {G_SETGEOMETRYMODE, -1, setGeometryMode, [](const int64_t* v) { return gbi_setgeometrymode(v[0]); },
       [](uint32_t, uint32_t w1, int64_t* v) { v[0] = w1; }},
      {G_CLEARGEOMETRYMODE, -1, clearGeometryMode, [](const int64_t* v) { return gbi_cleargeometrymode(v[0]); },
       [](uint32_t, uint32_t w1, int64_t* v) { v[0] = w1; }},
      {G_MOVEWORD, G_MW_SEGMENT, moveWordSegment, [](const int64_t* v) { return gbi_segment(v[1], v[2]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         // encode does not read v[0], because choosing this row has already fixed the index.
         // decode must still fill it, since the index is the first operand of the text.
         v[0] = gbi_moveword_index(w0);
         v[1] = gbi_moveword_segment(w0);
         v[2] = gbi_segment_base(w1);
       }},
      {G_MOVEWORD, G_MW_NUMLIGHT, moveWordLights, [](const int64_t* v) { return gbi_numlights(v[1]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         v[0] = gbi_moveword_index(w0);
         v[1] = gbi_directional_lights(w1);
       }},
      {G_MOVEWORD, -1, moveWord, [](const int64_t* v) { return gbi_moveword(v[0], v[1], v[2]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) {
         v[0] = gbi_moveword_index(w0);
         v[1] = gbi_moveword_offset(w0);
         v[2] = w1;
       }},
      {G_TRI1, -1, tri1, [](const int64_t* v) { return gbi_tri1(v[0], v[1], v[2], v[3]); },
       [](uint32_t, uint32_t w1, int64_t* v) {
         // The corners keep the order of the text, slot 0 first. The slots and the flag all come
         // from w1, so w0 is not read.
         for (uint32_t corner = 0; corner < 3; ++corner) v[corner] = gbi_tri1_slot(w1, corner);
         v[3] = gbi_tri1_flag(w1);
       }},
      // The upper-left corner first in the text, as the words of
      // G_SETSCISSOR hold it; G_FILLRECT's words hold the lower right first.
      {G_SETSCISSOR, -1, corners, [](const int64_t* v) { return gbi_setscissor_fixed(v[0], v[1], v[2], v[3]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) { DecodeCorners(w0, w1, v); }},
      {G_FILLRECT, -1, corners, [](const int64_t* v) { return gbi_fillrect_fixed(v[0], v[1], v[2], v[3]); },
       [](uint32_t w0, uint32_t w1, int64_t* v) { DecodeCorners(w1, w0, v); }},
      {G_SETFILLCOLOR, -1, fillColor, [](const int64_t* v) { return gbi_setfillcolor(gbi_rgba5551(v[0], v[1], v[2], v[3])); },
       [](uint32_t, uint32_t w1, int64_t* v) {
         v[0] = gbi_fill_red(w1);
         v[1] = gbi_fill_green(w1);
         v[2] = gbi_fill_blue(w1);
         v[3] = gbi_fill_alpha(w1);
       }},
  };
  *count = std::size(forms);
  return forms;
}
}  // namespace

// Joins the pointer and the count into a view of the static rows; nothing is copied.
std::span<const CommandForm> CommandForms() {
  size_t count = 0;
  const CommandForm* forms = Forms(&count);
  return {forms, count};
}

// Looks for an exact selector first and falls back to the command's general row, so G_MW_CLIP,
// which has no row of its own, gets the one with a plain offset and value.
const CommandForm* FormOf(uint32_t opcode, uint32_t first) {
  const CommandForm* any = nullptr;
  for (const CommandForm& form : CommandForms()) {
    if (form.opcode != opcode) continue;
    // selector is 64 bits wide, so -1 cannot equal a first of 0xFFFFFFFF, as it would in a 32-bit
    // comparison.
    if (form.selector == first) return &form;
    // Kept rather than returned, because a row for exactly this value may still follow.
    if (form.selector < 0 && !any) any = &form;
  }
  return any;
}
