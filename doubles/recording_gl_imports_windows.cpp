// The core, built as for the DLL, calls each GL function through a pointer in
// the import table (__imp__glName@bytes), filled by the loader from
// opengl32.dll. Linked with the recording GL instead, these pointers are the
// import table: the same object code calls the recording functions.
#include "dlist/gl_api.h"

#define GL_IMPORT(name, argumentBytes) \
  extern "C" decltype(&name) const Imported_##name asm("__imp__" #name "@" #argumentBytes) = name;

GL_IMPORT(glBegin, 4)
GL_IMPORT(glEnd, 0)
GL_IMPORT(glEnable, 4)
GL_IMPORT(glDisable, 4)
GL_IMPORT(glClear, 4)
GL_IMPORT(glMaterialfv, 12)
GL_IMPORT(glViewport, 16)
GL_IMPORT(glScissor, 16)
GL_IMPORT(glPushAttrib, 4)
GL_IMPORT(glPopAttrib, 0)
GL_IMPORT(glOrtho, 48)
GL_IMPORT(glColor3f, 12)
GL_IMPORT(glVertex2f, 8)
GL_IMPORT(glVertex3f, 12)
GL_IMPORT(glNormal3f, 12)
GL_IMPORT(glMatrixMode, 4)
GL_IMPORT(glPushMatrix, 0)
GL_IMPORT(glPopMatrix, 0)
GL_IMPORT(glLoadIdentity, 0)
GL_IMPORT(glLoadMatrixf, 4)
GL_IMPORT(glMultMatrixf, 4)
GL_IMPORT(glLightModelfv, 8)
GL_IMPORT(glLightfv, 12)
