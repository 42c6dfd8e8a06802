/* Encodes Fast3D display-list commands and the records they point to, as the
   console stores them: every command and record is a sequence of 32-bit words
   of the emulated (big-endian) machine. A host writes each word natively into
   its word-swapped RDRAM; code running on the console stores it as it is.
   Plain C, so that the test ROM shares it with the hosts. */
#ifndef VEXTO_DISPLAY_LIST_ENCODER_H
#define VEXTO_DISPLAY_LIST_ENCODER_H

#include <stdint.h>

#include "dlist/gbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GbiCommand {
  uint32_t w0;
  uint32_t w1;
} GbiCommand;

/* Words in each record. */
enum { GBI_MTX_WORDS = 16, GBI_VTX_WORDS = 4, GBI_LIGHT_WORDS = 4, GBI_VP_WORDS = 4 };

static inline GbiCommand gbi_command(uint32_t w0, uint32_t w1) {
  GbiCommand command;
  command.w0 = w0;
  command.w1 = w1;
  return command;
}

static inline uint32_t gbi_segmented(uint32_t segment, uint32_t offset) {
  return ((segment & 0xF) << 24) | (offset & 0x00FFFFFF);
}

static inline GbiCommand gbi_mtx(uint32_t parameters, uint32_t address) {
  return gbi_command((uint32_t)G_MTX << 24 | (parameters & 0xFF) << 16 | 64, address);
}

static inline GbiCommand gbi_popmtx(uint32_t projection) {
  return gbi_command((uint32_t)G_POPMTX << 24, projection ? 1u : 0u);
}

static inline GbiCommand gbi_movemem(uint32_t index, uint32_t length, uint32_t address) {
  return gbi_command((uint32_t)G_MOVEMEM << 24 | (index & 0xFF) << 16 | (length & 0xFFFF), address);
}

static inline GbiCommand gbi_viewport(uint32_t address) { return gbi_movemem(G_MV_VIEWPORT, 16, address); }

/* Light record n, 0 to 7; the ambient light of n directional lights is record n. */
static inline GbiCommand gbi_light(uint32_t n, uint32_t address) { return gbi_movemem(G_MV_L0 + 2 * n, 16, address); }

static inline GbiCommand gbi_vtx(uint32_t first, uint32_t count, uint32_t address) {
  return gbi_command((uint32_t)G_VTX << 24 | ((count - 1) & 0xF) << 20 | (first & 0xF) << 16 | (count * 16 & 0xFFFF),
                     address);
}

static inline GbiCommand gbi_dl_call(uint32_t address) { return gbi_command((uint32_t)G_DL << 24 | G_DL_PUSH << 16, address); }

static inline GbiCommand gbi_dl_branch(uint32_t address) {
  return gbi_command((uint32_t)G_DL << 24 | G_DL_NOPUSH << 16, address);
}

static inline GbiCommand gbi_enddl(void) { return gbi_command((uint32_t)G_ENDDL << 24, 0); }

static inline GbiCommand gbi_setgeometrymode(uint32_t mask) { return gbi_command((uint32_t)G_SETGEOMETRYMODE << 24, mask); }

static inline GbiCommand gbi_cleargeometrymode(uint32_t mask) {
  return gbi_command((uint32_t)G_CLEARGEOMETRYMODE << 24, mask);
}

static inline GbiCommand gbi_moveword(uint32_t index, uint32_t offset, uint32_t value) {
  return gbi_command((uint32_t)G_MOVEWORD << 24 | (offset & 0xFFFF) << 8 | (index & 0xFF), value);
}

static inline GbiCommand gbi_segment(uint32_t segment, uint32_t base) {
  return gbi_moveword(G_MW_SEGMENT, (segment & 0xF) * 4, base);
}

/* NUML(n): the light-count field holds n + 1. */
static inline GbiCommand gbi_numlights(uint32_t n) { return gbi_moveword(G_MW_NUMLIGHT, 0, 0x80000000u + 32 * (n + 1)); }

/* Vertex slots 0 to 25, stored as slot x 10. */
static inline GbiCommand gbi_tri1(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t flag) {
  return gbi_command((uint32_t)G_TRI1 << 24,
                     (flag & 0xFF) << 24 | (v0 * 10 & 0xFF) << 16 | (v1 * 10 & 0xFF) << 8 | (v2 * 10 & 0xFF));
}

/* Screen coordinates in 10.2 fixed point: whole pixels times 4 plus quarters. */
static inline uint32_t gbi_screen_pair(uint32_t x, uint32_t y) { return (x & 0xFFF) << 12 | (y & 0xFFF); }

static inline GbiCommand gbi_setscissor_fixed(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_command((uint32_t)G_SETSCISSOR << 24 | gbi_screen_pair(ulx, uly), gbi_screen_pair(lrx, lry));
}

static inline GbiCommand gbi_setscissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_setscissor_fixed(ulx * 4, uly * 4, lrx * 4, lry * 4);
}

/* The lower-right corner is inclusive. */
static inline GbiCommand gbi_fillrect_fixed(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_command((uint32_t)G_FILLRECT << 24 | gbi_screen_pair(lrx, lry), gbi_screen_pair(ulx, uly));
}

static inline GbiCommand gbi_fillrect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return gbi_fillrect_fixed(ulx * 4, uly * 4, lrx * 4, lry * 4);
}

/* A 5-5-5-1 colour from 5-bit channels, repeated in both halves as a 16-bit
   colour image expects. */
static inline uint16_t gbi_rgba5551(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (uint16_t)((r & 0x1F) << 11 | (g & 0x1F) << 6 | (b & 0x1F) << 1 | (a & 1));
}

static inline GbiCommand gbi_setfillcolor(uint16_t color) {
  return gbi_command((uint32_t)G_SETFILLCOLOR << 24, (uint32_t)color << 16 | color);
}

static inline GbiCommand gbi_other(uint32_t opcode, uint32_t low24, uint32_t w1) {
  return gbi_command((opcode & 0xFF) << 24 | (low24 & 0x00FFFFFF), w1);
}

/* Mtx from 16 values in 16.16 fixed point, element k = row k / 4, column k % 4. */
static inline void gbi_encode_mtx_fixed(const int32_t fixed[16], uint32_t out[GBI_MTX_WORDS]) {
  int k;
  for (k = 0; k < 8; ++k) {
    uint32_t a = (uint32_t)fixed[2 * k], b = (uint32_t)fixed[2 * k + 1];
    out[k] = (a & 0xFFFF0000u) | (b >> 16);
    out[8 + k] = (a & 0xFFFFu) << 16 | (b & 0xFFFFu);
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
  out[0] = (uint32_t)(uint16_t)x << 16 | (uint16_t)y;
  out[1] = (uint32_t)(uint16_t)z << 16;
  out[2] = 0;
  out[3] = (uint32_t)r_or_nx << 24 | (uint32_t)g_or_ny << 16 | (uint32_t)b_or_nz << 8 | a;
}

/* A directional light; an ambient light is the same with its direction unused. */
static inline void gbi_encode_light(uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz,
                                    uint32_t out[GBI_LIGHT_WORDS]) {
  out[0] = (uint32_t)r << 24 | (uint32_t)g << 16 | (uint32_t)b << 8;
  out[1] = out[0];
  out[2] = (uint32_t)(uint8_t)dx << 24 | (uint32_t)(uint8_t)dy << 16 | (uint32_t)(uint8_t)dz << 8;
  out[3] = 0;
}

/* Vp in quarter pixels: half the size, then the centre. */
static inline void gbi_encode_vp(int16_t scale_x, int16_t scale_y, int16_t scale_z, int16_t trans_x,
                                 int16_t trans_y, int16_t trans_z, uint32_t out[GBI_VP_WORDS]) {
  out[0] = (uint32_t)(uint16_t)scale_x << 16 | (uint16_t)scale_y;
  out[1] = (uint32_t)(uint16_t)scale_z << 16;
  out[2] = (uint32_t)(uint16_t)trans_x << 16 | (uint16_t)trans_y;
  out[3] = (uint32_t)(uint16_t)trans_z << 16;
}

#ifdef __cplusplus
}
#endif

#endif
