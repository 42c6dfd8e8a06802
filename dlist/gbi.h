/* The Fast3D command set, described once for the plugin and its tools: each
   command's byte and name, whether the plugin acts on it and the record it
   reads, the names of operand values, how the operands decode, and the
   constants of the rules, each field's place in its word (read and written
   from that one place), and the encoders of every command and record. The
   interpreter's handlers, the scenes, the scene parser, the listing, the
   fuzzer's mutator and the replay's analysis all read it. Plain C, so that
   the test ROM shares it. */
#ifndef VEXTO_GBI_H
#define VEXTO_GBI_H

#include <stdint.h>

/* Whether the plugin acts on a command, or only skips it. A command it acts
   on has its handler in the command table (plugin/command_table.cpp). */
enum { GBI_SKIPPED = 0, GBI_HANDLED = 1 };

/* What a command reads from RDRAM at its segmented address (w1). G_MOVEMEM
   reads a viewport or a light record, as its index says. */
enum { GBI_NO_RECORD, GBI_MTX_RECORD, GBI_VTX_RECORD, GBI_MOVEMEM_RECORD };

/* The commands in byte order: X(name, byte, handled, record). */
#define GBI_COMMANDS(X)                                         \
  X(G_SPNOOP, 0x00, GBI_SKIPPED, GBI_NO_RECORD)                 \
  X(G_MTX, 0x01, GBI_HANDLED, GBI_MTX_RECORD)                   \
  X(G_MOVEMEM, 0x03, GBI_HANDLED, GBI_MOVEMEM_RECORD)           \
  X(G_VTX, 0x04, GBI_HANDLED, GBI_VTX_RECORD)                   \
  X(G_DL, 0x06, GBI_HANDLED, GBI_NO_RECORD)                     \
  X(G_RDPHALF_CONT, 0xB2, GBI_SKIPPED, GBI_NO_RECORD)           \
  X(G_RDPHALF_2, 0xB3, GBI_SKIPPED, GBI_NO_RECORD)              \
  X(G_RDPHALF_1, 0xB4, GBI_SKIPPED, GBI_NO_RECORD)              \
  X(G_LINE3D, 0xB5, GBI_SKIPPED, GBI_NO_RECORD)                 \
  X(G_CLEARGEOMETRYMODE, 0xB6, GBI_HANDLED, GBI_NO_RECORD)      \
  X(G_SETGEOMETRYMODE, 0xB7, GBI_HANDLED, GBI_NO_RECORD)        \
  X(G_ENDDL, 0xB8, GBI_HANDLED, GBI_NO_RECORD)                  \
  X(G_SETOTHERMODE_L, 0xB9, GBI_SKIPPED, GBI_NO_RECORD)         \
  X(G_SETOTHERMODE_H, 0xBA, GBI_SKIPPED, GBI_NO_RECORD)         \
  X(G_TEXTURE, 0xBB, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_MOVEWORD, 0xBC, GBI_HANDLED, GBI_NO_RECORD)               \
  X(G_POPMTX, 0xBD, GBI_HANDLED, GBI_NO_RECORD)                 \
  X(G_CULLDL, 0xBE, GBI_SKIPPED, GBI_NO_RECORD)                 \
  X(G_TRI1, 0xBF, GBI_HANDLED, GBI_NO_RECORD)                   \
  X(G_NOOP, 0xC0, GBI_SKIPPED, GBI_NO_RECORD)                   \
  /* The display processor's own triangles, 0xC8 to 0xCF. */    \
  X(G_TRI_FILL, 0xC8, GBI_SKIPPED, GBI_NO_RECORD)               \
  X(G_TRI_FILL_ZBUFF, 0xC9, GBI_SKIPPED, GBI_NO_RECORD)         \
  X(G_TRI_TXTR, 0xCA, GBI_SKIPPED, GBI_NO_RECORD)               \
  X(G_TRI_TXTR_ZBUFF, 0xCB, GBI_SKIPPED, GBI_NO_RECORD)         \
  X(G_TRI_SHADE, 0xCC, GBI_SKIPPED, GBI_NO_RECORD)              \
  X(G_TRI_SHADE_ZBUFF, 0xCD, GBI_SKIPPED, GBI_NO_RECORD)        \
  X(G_TRI_SHADE_TXTR, 0xCE, GBI_SKIPPED, GBI_NO_RECORD)         \
  X(G_TRI_SHADE_TXTR_ZBUFF, 0xCF, GBI_SKIPPED, GBI_NO_RECORD)   \
  X(G_TEXRECT, 0xE4, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_TEXRECTFLIP, 0xE5, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_RDPLOADSYNC, 0xE6, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_RDPPIPESYNC, 0xE7, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_RDPTILESYNC, 0xE8, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_RDPFULLSYNC, 0xE9, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_SETKEYGB, 0xEA, GBI_SKIPPED, GBI_NO_RECORD)               \
  X(G_SETKEYR, 0xEB, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_SETCONVERT, 0xEC, GBI_SKIPPED, GBI_NO_RECORD)             \
  X(G_SETSCISSOR, 0xED, GBI_HANDLED, GBI_NO_RECORD)             \
  X(G_SETPRIMDEPTH, 0xEE, GBI_SKIPPED, GBI_NO_RECORD)           \
  X(G_RDPSETOTHERMODE, 0xEF, GBI_SKIPPED, GBI_NO_RECORD)        \
  X(G_LOADTLUT, 0xF0, GBI_SKIPPED, GBI_NO_RECORD)               \
  X(G_SETTILESIZE, 0xF2, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_LOADBLOCK, 0xF3, GBI_SKIPPED, GBI_NO_RECORD)              \
  X(G_LOADTILE, 0xF4, GBI_SKIPPED, GBI_NO_RECORD)               \
  X(G_SETTILE, 0xF5, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_FILLRECT, 0xF6, GBI_HANDLED, GBI_NO_RECORD)               \
  X(G_SETFILLCOLOR, 0xF7, GBI_HANDLED, GBI_NO_RECORD)           \
  X(G_SETFOGCOLOR, 0xF8, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_SETBLENDCOLOR, 0xF9, GBI_SKIPPED, GBI_NO_RECORD)          \
  X(G_SETPRIMCOLOR, 0xFA, GBI_SKIPPED, GBI_NO_RECORD)           \
  X(G_SETENVCOLOR, 0xFB, GBI_SKIPPED, GBI_NO_RECORD)            \
  X(G_SETCOMBINE, 0xFC, GBI_SKIPPED, GBI_NO_RECORD)             \
  X(G_SETTIMG, 0xFD, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_SETZIMG, 0xFE, GBI_SKIPPED, GBI_NO_RECORD)                \
  X(G_SETCIMG, 0xFF, GBI_SKIPPED, GBI_NO_RECORD)                \
  GBI_EXTRA_COMMANDS(X)

/* A build may add commands of its own (a test, made-up ones) by defining
   this before the first inclusion. */
#ifndef GBI_EXTRA_COMMANDS
#define GBI_EXTRA_COMMANDS(X)
#endif

/* Operand values by name: X(name, value). */
#define GBI_GEOMETRY_MODE_BITS(X)     \
  X(G_ZBUFFER, 0x00000001)            \
  X(G_SHADE, 0x00000004)              \
  X(G_SHADING_SMOOTH, 0x00000200)     \
  X(G_CULL_FRONT, 0x00001000)         \
  X(G_CULL_BACK, 0x00002000)          \
  X(G_FOG, 0x00010000)                \
  X(G_LIGHTING, 0x00020000)           \
  X(G_TEXTURE_GEN, 0x00040000)        \
  X(G_TEXTURE_GEN_LINEAR, 0x00080000) \
  X(G_LOD, 0x00100000)

/* G_MTX's parameter bits; the names of clear bits are 0. */
#define GBI_MTX_PARAMETERS(X) \
  X(G_MTX_MODELVIEW, 0x00)    \
  X(G_MTX_PROJECTION, 0x01)   \
  X(G_MTX_MUL, 0x00)          \
  X(G_MTX_LOAD, 0x02)         \
  X(G_MTX_NOPUSH, 0x00)       \
  X(G_MTX_PUSH, 0x04)

#define GBI_MOVEWORD_INDEXES(X) \
  X(G_MW_MATRIX, 0x00)          \
  X(G_MW_NUMLIGHT, 0x02)        \
  X(G_MW_CLIP, 0x04)            \
  X(G_MW_SEGMENT, 0x06)         \
  X(G_MW_FOG, 0x08)             \
  X(G_MW_LIGHTCOL, 0x0A)        \
  X(G_MW_POINTS, 0x0C)          \
  X(G_MW_PERSPNORM, 0x0E)

/* G_MV_L0 to G_MV_L7 are light records 0 to 7. */
#define GBI_MOVEMEM_INDEXES(X) \
  X(G_MV_VIEWPORT, 0x80)       \
  X(G_MV_L0, 0x86)             \
  X(G_MV_L1, 0x88)             \
  X(G_MV_L2, 0x8A)             \
  X(G_MV_L3, 0x8C)             \
  X(G_MV_L4, 0x8E)             \
  X(G_MV_L5, 0x90)             \
  X(G_MV_L6, 0x92)             \
  X(G_MV_L7, 0x94)

#define GBI_BYTE_ENUMERATOR(name, byte, handled, record) name = byte,
#define GBI_VALUE_ENUMERATOR(name, value) name = value,
enum { GBI_COMMANDS(GBI_BYTE_ENUMERATOR) };
enum { GBI_GEOMETRY_MODE_BITS(GBI_VALUE_ENUMERATOR) };
enum { GBI_MTX_PARAMETERS(GBI_VALUE_ENUMERATOR) };
enum { GBI_MOVEWORD_INDEXES(GBI_VALUE_ENUMERATOR) };
enum { GBI_MOVEMEM_INDEXES(GBI_VALUE_ENUMERATOR) };
#undef GBI_BYTE_ENUMERATOR
#undef GBI_VALUE_ENUMERATOR

/* G_DL's push byte: a call returns, a branch does not. */
enum { G_DL_PUSH = 0x00, G_DL_NOPUSH = 0x01 };

/* The dimensions of the command set and of what the plugin keeps of it. */
enum {
  GBI_COMMAND_BYTES = 8,
  /* Bits 24-27 of a segmented address pick a segment; bits 28-31 are
     ignored. */
  GBI_SEGMENTS = 16,
  GBI_SEGMENT_OFFSET_MASK = 0x00FFFFFF,
  /* Light records G_MV_L0 to G_MV_L7. */
  GBI_LIGHTS = 8,
  /* The vertex buffer's slots. */
  GBI_VERTEX_SLOTS = 32,
  /* Display lists nest this many levels deep, the task's own list the
     first; a call from the deepest ends the task. */
  GBI_LIST_LEVELS = 8,
  /* The plugin draws G_TRI1 runs in batches of at most this many. */
  GBI_TRIANGLE_BATCH_LIMIT = 32,
  /* G_TRI1 stores a vertex slot times this. */
  GBI_VERTEX_SLOT_STRIDE = 10,
  /* 10.2 fixed-point screen coordinates: a pixel is this many steps. */
  GBI_SCREEN_STEPS_PER_PIXEL = 4,
  /* The bytes of each record that a command reads; a light record is 16
     bytes long, of which the plugin reads the colours and the direction. */
  GBI_MTX_BYTES = 64,
  GBI_VTX_BYTES = 16,
  GBI_VP_BYTES = 16,
  GBI_LIGHT_BYTES = 12,
  GBI_LIGHT_RECORD_BYTES = 16
};

/* The largest RDRAM that the plugin reads, a capture holds and the tool
   replays into: 8 MiB. */
#define GBI_LARGEST_RDRAM (8u << 20)

/* The byte offsets of the records' fields, as the console stores them. */
enum {
  /* A vertex: x, y, z (16-bit), a flag, s, t, then red or the normal's x,
     green or y, blue or z, and alpha (a byte each). */
  GBI_VTX_X = 0,
  GBI_VTX_Y = 2,
  GBI_VTX_Z = 4,
  GBI_VTX_FLAG = 6,
  GBI_VTX_S = 8,
  GBI_VTX_T = 10,
  GBI_VTX_COLOR_OR_NORMAL = 12,
  GBI_VTX_ALPHA = 15,
  /* A light: red, green, blue, their copy, then the direction's x, y, z
     (signed bytes). */
  GBI_LIGHT_COLOR = 0,
  GBI_LIGHT_COLOR_COPY = 4,
  GBI_LIGHT_DIRECTION = 8,
  /* A viewport: the scale's x, y, z, then the centre's (16-bit). */
  GBI_VP_SCALE = 0,
  GBI_VP_TRANSLATE = 8,
  /* A matrix in 16.16 fixed point: the 16 whole parts (16-bit), element k
     at 2k, then the 16 fractions. */
  GBI_MTX_WHOLE = 0,
  GBI_MTX_FRACTIONS = 32
};

/* The fields of a command's words, X(name, lowest bit, width): the one
   place of each, from which it is both read (gbi_NAME(word)) and written
   (gbi_put_NAME(value), the value's bits in their place). */
#define GBI_FIELDS(X)                                                            \
  /* w0 of every command */                                                      \
  X(opcode, 24, 8)                                                               \
  X(low24, 0, 24)                                                                \
  /* G_MTX's parameters, G_MOVEMEM's index, G_DL's push byte */                  \
  X(parameter_byte, 16, 8)                                                       \
  /* the record's length in G_MTX, G_MOVEMEM and G_VTX */                        \
  X(record_length, 0, 16)                                                        \
  X(vtx_count_less_one, 20, 4)                                                   \
  X(vtx_first, 16, 4)                                                            \
  X(moveword_offset, 8, 16)                                                      \
  X(moveword_index, 0, 8)                                                        \
  /* G_MW_SEGMENT's segment: its offset is the segment times 4 */                \
  X(moveword_segment, 10, 4)                                                     \
  /* a segmented address (w1) */                                                 \
  X(segment_of, 24, 4)                                                           \
  X(segment_offset, 0, 24)                                                       \
  /* G_MW_SEGMENT's w1 (the plugin reads its low 24 bits) */                    \
  X(segment_base, 0, 24)                                                         \
  /* G_MW_NUMLIGHT's w1: the number of directional lights plus one */            \
  X(numlights_field, 5, 5)                                                       \
  /* G_POPMTX's w1: 1 for the projection stack */                                \
  X(popmtx_projection, 0, 1)                                                     \
  /* G_TRI1's w1: the flag, then each corner's stored slot (gbi_tri1_slot) */    \
  X(tri1_flag, 24, 8)                                                            \
  /* either word of G_SETSCISSOR and G_FILLRECT: a corner in 10.2 fixed point */ \
  X(screen_x, 12, 12)                                                            \
  X(screen_y, 0, 12)                                                             \
  /* G_SETFILLCOLOR's w1: a 5-5-5-1 colour, repeated in both halves */           \
  X(fill_color, 0, 16)                                                           \
  X(fill_red, 11, 5)                                                             \
  X(fill_green, 6, 5)                                                            \
  X(fill_blue, 1, 5)                                                             \
  X(fill_alpha, 0, 1)

static inline uint32_t gbi_field_mask(uint32_t width) { return ~0u >> (32 - width); }
#define GBI_FIELD_FUNCTIONS(name, shift, width)                                                          \
  static inline uint32_t gbi_##name(uint32_t word) { return (word >> (shift)) & gbi_field_mask(width); } \
  static inline uint32_t gbi_put_##name(uint32_t value) { return (value & gbi_field_mask(width)) << (shift); }
GBI_FIELDS(GBI_FIELD_FUNCTIONS)
#undef GBI_FIELD_FUNCTIONS

/* The RDRAM offset of a segmented address, through the segments' bases. */
static inline uint32_t gbi_resolve_segmented(const uint32_t bases[GBI_SEGMENTS], uint32_t address) {
  return bases[gbi_segment_of(address)] + gbi_segment_offset(address);
}

static inline uint32_t gbi_vtx_count(uint32_t w0) { return gbi_vtx_count_less_one(w0) + 1; }

/* G_MW_NUMLIGHT's number of directional lights; -1 for a field of 0. */
static inline int gbi_directional_lights(uint32_t w1) { return (int)gbi_numlights_field(w1) - 1; }

static inline int gbi_is_light_index(uint32_t index) {
  return index >= G_MV_L0 && index <= G_MV_L7 && (index & 1) == 0;
}
static inline uint32_t gbi_light_of_index(uint32_t index) { return (index - G_MV_L0) / 2; }

/* G_TRI1's corners 0, 1 and 2 are its w1's bytes from bits 16, 8 and 0. */
static inline uint32_t gbi_tri1_corner_shift(uint32_t corner) { return 16 - 8 * corner; }
/* G_TRI1's vertex slot at corner 0, 1 or 2. */
static inline uint32_t gbi_tri1_slot(uint32_t w1, uint32_t corner) {
  return ((w1 >> gbi_tri1_corner_shift(corner)) & 0xFF) / GBI_VERTEX_SLOT_STRIDE;
}
static inline uint32_t gbi_put_tri1_slot(uint32_t slot, uint32_t corner) {
  return (slot * GBI_VERTEX_SLOT_STRIDE & 0xFF) << gbi_tri1_corner_shift(corner);
}

/* A corner's coordinate in whole pixels (the quarters dropped), and in
   pixels. */
static inline uint32_t gbi_screen_whole(uint32_t fixed) { return fixed / GBI_SCREEN_STEPS_PER_PIXEL; }
static inline float gbi_screen_pixels(uint32_t fixed) { return (float)fixed / (float)GBI_SCREEN_STEPS_PER_PIXEL; }

/* A command's row of the description: whether the plugin acts on it and
   what it reads; a byte without a command is skipped and reads nothing. */
typedef struct GbiCommandTraits {
  int handled;
  int record;
} GbiCommandTraits;

static inline GbiCommandTraits gbi_traits(uint32_t opcode) {
  GbiCommandTraits traits = {GBI_SKIPPED, GBI_NO_RECORD};
  switch (opcode) {
#define GBI_TRAITS_CASE(name, byte, acted_on, reads) \
  case byte:                                          \
    traits.handled = acted_on;                        \
    traits.record = reads;                            \
    break;
    GBI_COMMANDS(GBI_TRAITS_CASE)
#undef GBI_TRAITS_CASE
  }
  return traits;
}

/* A command's name ("G_VTX"); null for a byte without a command. */
static inline const char* gbi_command_name(uint32_t opcode) {
  switch (opcode) {
#define GBI_NAME_CASE(name, byte, handled, record) \
  case byte:                                       \
    return #name;
    GBI_COMMANDS(GBI_NAME_CASE)
#undef GBI_NAME_CASE
  }
  return 0;
}

static inline int gbi_handled(uint32_t opcode) { return gbi_traits(opcode).handled; }
static inline int gbi_record_of(uint32_t opcode) { return gbi_traits(opcode).record; }

/* The bytes the command reads from RDRAM at w1; 0 for none. */
static inline uint32_t gbi_record_bytes(uint32_t w0) {
  const uint32_t index = gbi_parameter_byte(w0);
  switch (gbi_record_of(gbi_opcode(w0))) {
    case GBI_MTX_RECORD:
      return GBI_MTX_BYTES;
    case GBI_VTX_RECORD:
      return GBI_VTX_BYTES * gbi_vtx_count(w0);
    case GBI_MOVEMEM_RECORD:
      if (index == G_MV_VIEWPORT) return GBI_VP_BYTES;
      return gbi_is_light_index(index) ? GBI_LIGHT_BYTES : 0;
    default:
      return 0;
  }
}

/* The encoders: each command and record as the console stores it, a
   sequence of 32-bit words of the emulated (big-endian) machine, written
   through the fields above. A host writes each word natively into its
   word-swapped RDRAM; code running on the console stores it as it is. */
typedef struct GbiCommand {
  uint32_t w0;
  uint32_t w1;
} GbiCommand;

/* Words in each record; a light record holds GBI_LIGHT_RECORD_BYTES, of
   which a command reads GBI_LIGHT_BYTES. */
enum {
  GBI_MTX_WORDS = GBI_MTX_BYTES / 4,
  GBI_VTX_WORDS = GBI_VTX_BYTES / 4,
  GBI_LIGHT_WORDS = GBI_LIGHT_RECORD_BYTES / 4,
  GBI_VP_WORDS = GBI_VP_BYTES / 4
};

static inline GbiCommand gbi_command(uint32_t w0, uint32_t w1) {
  GbiCommand command;
  command.w0 = w0;
  command.w1 = w1;
  return command;
}

static inline uint32_t gbi_segmented(uint32_t segment, uint32_t offset) {
  return gbi_put_segment_of(segment) | gbi_put_segment_offset(offset);
}

static inline GbiCommand gbi_other(uint32_t opcode, uint32_t low24, uint32_t w1) {
  return gbi_command(gbi_put_opcode(opcode) | gbi_put_low24(low24), w1);
}

static inline GbiCommand gbi_mtx(uint32_t parameters, uint32_t address) {
  return gbi_command(gbi_put_opcode(G_MTX) | gbi_put_parameter_byte(parameters) | gbi_put_record_length(GBI_MTX_BYTES),
                     address);
}

static inline GbiCommand gbi_popmtx(uint32_t projection) {
  return gbi_command(gbi_put_opcode(G_POPMTX), gbi_put_popmtx_projection(projection ? 1u : 0u));
}

static inline GbiCommand gbi_movemem(uint32_t index, uint32_t length, uint32_t address) {
  return gbi_command(gbi_put_opcode(G_MOVEMEM) | gbi_put_parameter_byte(index) | gbi_put_record_length(length), address);
}

static inline GbiCommand gbi_viewport(uint32_t address) { return gbi_movemem(G_MV_VIEWPORT, GBI_VP_BYTES, address); }

/* Light record n, 0 to 7; the ambient light of n directional lights is record n. */
static inline GbiCommand gbi_light(uint32_t n, uint32_t address) {
  return gbi_movemem(G_MV_L0 + 2 * n, GBI_LIGHT_RECORD_BYTES, address);
}

static inline GbiCommand gbi_vtx(uint32_t first, uint32_t count, uint32_t address) {
  return gbi_command(gbi_put_opcode(G_VTX) | gbi_put_vtx_count_less_one(count - 1) | gbi_put_vtx_first(first) |
                         gbi_put_record_length(count * GBI_VTX_BYTES),
                     address);
}

static inline GbiCommand gbi_dl_call(uint32_t address) {
  return gbi_command(gbi_put_opcode(G_DL) | gbi_put_parameter_byte(G_DL_PUSH), address);
}

static inline GbiCommand gbi_dl_branch(uint32_t address) {
  return gbi_command(gbi_put_opcode(G_DL) | gbi_put_parameter_byte(G_DL_NOPUSH), address);
}

static inline GbiCommand gbi_enddl(void) { return gbi_command(gbi_put_opcode(G_ENDDL), 0); }

static inline GbiCommand gbi_setgeometrymode(uint32_t mask) { return gbi_command(gbi_put_opcode(G_SETGEOMETRYMODE), mask); }

static inline GbiCommand gbi_cleargeometrymode(uint32_t mask) {
  return gbi_command(gbi_put_opcode(G_CLEARGEOMETRYMODE), mask);
}

static inline GbiCommand gbi_moveword(uint32_t index, uint32_t offset, uint32_t value) {
  return gbi_command(gbi_put_opcode(G_MOVEWORD) | gbi_put_moveword_offset(offset) | gbi_put_moveword_index(index), value);
}

static inline GbiCommand gbi_segment(uint32_t segment, uint32_t base) {
  return gbi_command(gbi_put_opcode(G_MOVEWORD) | gbi_put_moveword_segment(segment) | gbi_put_moveword_index(G_MW_SEGMENT),
                     base);
}

/* NUML(n): the light-count field holds n + 1, beside the word's top bit. */
static inline GbiCommand gbi_numlights(uint32_t n) {
  return gbi_moveword(G_MW_NUMLIGHT, 0, 0x80000000u | gbi_put_numlights_field(n + 1));
}

/* Vertex slots 0 to 25, stored as slot x GBI_VERTEX_SLOT_STRIDE. */
static inline GbiCommand gbi_tri1(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t flag) {
  return gbi_command(gbi_put_opcode(G_TRI1), gbi_put_tri1_flag(flag) | gbi_put_tri1_slot(v0, 0) |
                                                 gbi_put_tri1_slot(v1, 1) | gbi_put_tri1_slot(v2, 2));
}

/* A corner in 10.2 fixed point: whole pixels times 4 plus quarters. */
static inline uint32_t gbi_screen_pair(uint32_t x, uint32_t y) { return gbi_put_screen_x(x) | gbi_put_screen_y(y); }

static inline GbiCommand gbi_setscissor_fixed(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_command(gbi_put_opcode(G_SETSCISSOR) | gbi_screen_pair(ulx, uly), gbi_screen_pair(lrx, lry));
}

static inline GbiCommand gbi_setscissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  const uint32_t step = GBI_SCREEN_STEPS_PER_PIXEL;
  return gbi_setscissor_fixed(ulx * step, uly * step, lrx * step, lry * step);
}

/* The lower-right corner is inclusive, and comes first. */
static inline GbiCommand gbi_fillrect_fixed(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_command(gbi_put_opcode(G_FILLRECT) | gbi_screen_pair(lrx, lry), gbi_screen_pair(ulx, uly));
}

static inline GbiCommand gbi_fillrect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  const uint32_t step = GBI_SCREEN_STEPS_PER_PIXEL;
  return gbi_fillrect_fixed(ulx * step, uly * step, lrx * step, lry * step);
}

/* A 5-5-5-1 colour from 5-bit channels. */
static inline uint16_t gbi_rgba5551(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (uint16_t)(gbi_put_fill_red(r) | gbi_put_fill_green(g) | gbi_put_fill_blue(b) | gbi_put_fill_alpha(a));
}

/* The colour in both halves, as a 16-bit colour image expects. */
static inline GbiCommand gbi_setfillcolor(uint16_t color) {
  return gbi_command(gbi_put_opcode(G_SETFILLCOLOR), (uint32_t)color << 16 | gbi_put_fill_color(color));
}

/* A record's byte or 16-bit half at its offset, into the record's words. */
static inline void gbi_put_record_byte(uint32_t* words, uint32_t offset, uint32_t byte) {
  words[offset / 4] |= (byte & 0xFF) << (24 - 8 * (offset % 4));
}
static inline void gbi_put_record_half(uint32_t* words, uint32_t offset, uint32_t half) {
  words[offset / 4] |= (half & 0xFFFF) << (16 - 8 * (offset % 4));
}

/* Mtx from 16 values in 16.16 fixed point, element k = row k / 4, column k % 4. */
static inline void gbi_encode_mtx_fixed(const int32_t fixed[16], uint32_t out[GBI_MTX_WORDS]) {
  uint32_t k;
  for (k = 0; k < GBI_MTX_WORDS; ++k) out[k] = 0;
  for (k = 0; k < 16; ++k) {
    gbi_put_record_half(out, GBI_MTX_WHOLE + 2 * k, (uint32_t)fixed[k] >> 16);
    gbi_put_record_half(out, GBI_MTX_FRACTIONS + 2 * k, (uint32_t)fixed[k]);
  }
}

/* Mtx from 16 floats, each taken to 16.16 fixed point, rounded down. */
static inline void gbi_encode_mtx(const float m[16], uint32_t out[GBI_MTX_WORDS]) {
  int32_t fixed[16];
  int k;
  for (k = 0; k < 16; ++k) {
    double scaled = (double)m[k] * 65536.0;
    int32_t whole = (int32_t)scaled;
    if ((double)whole > scaled) --whole;
    fixed[k] = whole;
  }
  gbi_encode_mtx_fixed(fixed, out);
}

static inline void gbi_encode_vtx(int16_t x, int16_t y, int16_t z, uint8_t r_or_nx, uint8_t g_or_ny,
                                  uint8_t b_or_nz, uint8_t a, uint32_t out[GBI_VTX_WORDS]) {
  uint32_t k;
  for (k = 0; k < GBI_VTX_WORDS; ++k) out[k] = 0;
  gbi_put_record_half(out, GBI_VTX_X, (uint16_t)x);
  gbi_put_record_half(out, GBI_VTX_Y, (uint16_t)y);
  gbi_put_record_half(out, GBI_VTX_Z, (uint16_t)z);
  gbi_put_record_byte(out, GBI_VTX_COLOR_OR_NORMAL, r_or_nx);
  gbi_put_record_byte(out, GBI_VTX_COLOR_OR_NORMAL + 1, g_or_ny);
  gbi_put_record_byte(out, GBI_VTX_COLOR_OR_NORMAL + 2, b_or_nz);
  gbi_put_record_byte(out, GBI_VTX_ALPHA, a);
}

/* A directional light; an ambient light is the same with its direction unused. */
static inline void gbi_encode_light(uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz,
                                    uint32_t out[GBI_LIGHT_WORDS]) {
  const uint8_t channels[3] = {r, g, b};
  const int8_t direction[3] = {dx, dy, dz};
  uint32_t k;
  for (k = 0; k < GBI_LIGHT_WORDS; ++k) out[k] = 0;
  for (k = 0; k < 3; ++k) {
    gbi_put_record_byte(out, GBI_LIGHT_COLOR + k, channels[k]);
    gbi_put_record_byte(out, GBI_LIGHT_COLOR_COPY + k, channels[k]);
    gbi_put_record_byte(out, GBI_LIGHT_DIRECTION + k, (uint8_t)direction[k]);
  }
}

/* Vp in quarter pixels: half the size, then the centre. */
static inline void gbi_encode_vp(int16_t scale_x, int16_t scale_y, int16_t scale_z, int16_t trans_x,
                                 int16_t trans_y, int16_t trans_z, uint32_t out[GBI_VP_WORDS]) {
  const int16_t scale[3] = {scale_x, scale_y, scale_z}, translate[3] = {trans_x, trans_y, trans_z};
  uint32_t k;
  for (k = 0; k < GBI_VP_WORDS; ++k) out[k] = 0;
  for (k = 0; k < 3; ++k) {
    gbi_put_record_half(out, GBI_VP_SCALE + 2 * k, (uint16_t)scale[k]);
    gbi_put_record_half(out, GBI_VP_TRANSLATE + 2 * k, (uint16_t)translate[k]);
  }
}

#endif
