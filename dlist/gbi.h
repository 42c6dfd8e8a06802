/* The Fast3D command set, described once for the plugin and its tools: each
   command's byte and name, whether the plugin acts on it and the record it
   reads, the names of operand values, how the operands decode, and the
   constants of the rules. The interpreter's handlers, the display-list
   encoder, the scene parser, the listing, the fuzzer's mutator and the
   replay's analysis all read it. Plain C, so that the test ROM shares it. */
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

enum {
  GBI_COMMAND_BYTES = 8,
  /* Bits 24-27 of a segmented address pick a segment; bits 28-31 are
     ignored. */
  GBI_SEGMENTS = 16,
  GBI_SEGMENT_OFFSET_MASK = 0x00FFFFFF,
  /* The plugin draws G_TRI1 runs in batches of at most this many. */
  GBI_TRIANGLE_BATCH_LIMIT = 32,
  /* G_TRI1 stores a vertex slot times this. */
  GBI_VERTEX_SLOT_STRIDE = 10,
  /* The bytes of each record that a command reads; a light record is 16
     bytes long, of which the plugin reads the colours and the direction. */
  GBI_MTX_BYTES = 64,
  GBI_VTX_BYTES = 16,
  GBI_VP_BYTES = 16,
  GBI_LIGHT_BYTES = 12
};

static inline uint32_t gbi_opcode(uint32_t w0) { return w0 >> 24; }

static inline uint32_t gbi_segment_of(uint32_t address) { return (address >> 24) & 0xF; }
static inline uint32_t gbi_segment_offset(uint32_t address) { return address & GBI_SEGMENT_OFFSET_MASK; }
/* The RDRAM offset of a segmented address, through the segments' bases. */
static inline uint32_t gbi_resolve_segmented(const uint32_t bases[GBI_SEGMENTS], uint32_t address) {
  return bases[gbi_segment_of(address)] + gbi_segment_offset(address);
}

/* G_MTX's parameters; G_MOVEMEM's index; G_DL's push byte. */
static inline uint32_t gbi_parameter_byte(uint32_t w0) { return (w0 >> 16) & 0xFF; }

static inline uint32_t gbi_vtx_first(uint32_t w0) { return (w0 >> 16) & 0xF; }
static inline uint32_t gbi_vtx_count(uint32_t w0) { return ((w0 >> 20) & 0xF) + 1; }

static inline uint32_t gbi_moveword_index(uint32_t w0) { return w0 & 0xFF; }
/* G_MW_SEGMENT: the segment that the word sets, and its base. */
static inline uint32_t gbi_moveword_segment(uint32_t w0) { return (w0 >> 10) & 0xF; }
static inline uint32_t gbi_segment_base(uint32_t w1) { return w1 & GBI_SEGMENT_OFFSET_MASK; }
/* G_MW_NUMLIGHT: the field holds the number of directional lights plus
   one. */
static inline uint32_t gbi_numlights_field(uint32_t w1) { return (w1 >> 5) & 0x1F; }

static inline int gbi_is_light_index(uint32_t index) {
  return index >= G_MV_L0 && index <= G_MV_L7 && (index & 1) == 0;
}
static inline uint32_t gbi_light_of_index(uint32_t index) { return (index - G_MV_L0) / 2; }

/* G_TRI1's vertex slot at corner 0, 1 or 2. */
static inline uint32_t gbi_tri1_slot(uint32_t w1, uint32_t corner) {
  return ((w1 >> (16 - 8 * corner)) & 0xFF) / GBI_VERTEX_SLOT_STRIDE;
}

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

#endif
