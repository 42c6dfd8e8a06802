/* The Fast3D command set: command bytes, parameter values and flags.
   Plain C, shared by the interpreter and the display-list encoder. */
#ifndef VEXTO_GBI_H
#define VEXTO_GBI_H

enum {
  G_MTX = 0x01,
  G_MOVEMEM = 0x03,
  G_VTX = 0x04,
  G_DL = 0x06,
  G_CLEARGEOMETRYMODE = 0xB6,
  G_SETGEOMETRYMODE = 0xB7,
  G_ENDDL = 0xB8,
  G_SETOTHERMODE_L = 0xB9,
  G_SETOTHERMODE_H = 0xBA,
  G_TEXTURE = 0xBB,
  G_MOVEWORD = 0xBC,
  G_POPMTX = 0xBD,
  G_TRI1 = 0xBF,
  G_RDPPIPESYNC = 0xE7,
  G_RDPFULLSYNC = 0xE9,
  G_SETSCISSOR = 0xED,
  G_FILLRECT = 0xF6,
  G_SETFILLCOLOR = 0xF7,
  G_SETCOMBINE = 0xFC,
  G_SETZIMG = 0xFE,
  G_SETCIMG = 0xFF
};

enum { G_DL_PUSH = 0x00, G_DL_NOPUSH = 0x01 };

enum { G_MW_NUMLIGHT = 0x02, G_MW_SEGMENT = 0x06 };

enum { G_MV_VIEWPORT = 0x80, G_MV_L0 = 0x86, G_MV_L7 = 0x94 };

enum {
  G_MTX_MODELVIEW = 0x00,
  G_MTX_PROJECTION = 0x01,
  G_MTX_MUL = 0x00,
  G_MTX_LOAD = 0x02,
  G_MTX_NOPUSH = 0x00,
  G_MTX_PUSH = 0x04
};

enum { G_ZBUFFER = 0x00000001, G_LIGHTING = 0x00020000 };

#endif
