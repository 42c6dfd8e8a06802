// A null OpenGL: the GL 1.1 entry points the plugin calls, doing nothing, so
// that the interpreter can be measured and fuzzed on its own.
#include <GL/gl.h>

extern "C" {
void glBegin(GLenum) {}
void glEnd() {}
void glEnable(GLenum) {}
void glDisable(GLenum) {}
void glClear(GLbitfield) {}
void glMaterialfv(GLenum, GLenum, const GLfloat*) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glScissor(GLint, GLint, GLsizei, GLsizei) {}
void glPushAttrib(GLbitfield) {}
void glPopAttrib() {}
void glOrtho(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glVertex2f(GLfloat, GLfloat) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glMatrixMode(GLenum) {}
void glPushMatrix() {}
void glPopMatrix() {}
void glLoadIdentity() {}
void glLoadMatrixf(const GLfloat*) {}
void glMultMatrixf(const GLfloat*) {}
void glLightModelfv(GLenum, const GLfloat*) {}
void glLightfv(GLenum, GLenum, const GLfloat*) {}
}
