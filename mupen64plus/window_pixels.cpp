/*
 * Copies the window's colour into the caller's memory as RGB bytes. A window without samples, or a
 * driver lacking a needed function, takes the direct read; otherwise the samples are blitted into
 * a temporary renderbuffer, and that copy is read and deleted. The GL context must be current on
 * the calling thread.
 */
#include "mupen64plus/window_pixels.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "mupen64plus/video_extension.h"

namespace {
// The framebuffer functions (OpenGL 3.0) that resolve samples, looked up the
// first time a multisampled window is read; without them the window is
// read as it is.
struct FramebufferFunctions {
  bool looked;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
} Gl;

template <typename Function>
bool LookUp(const char* name, Function& function) {
  function = reinterpret_cast<Function>(LookUpGLFunction(name));
  return function != nullptr;
}

// The outcome is kept, failure included, so a driver lacking a function is asked just once. The
// chain stops at the first missing name and leaves later pointers null; call through Gl only after
// this returns true.
bool HaveFramebufferFunctions() {
  static bool found;
  if (!Gl.looked) {
    Gl.looked = true;
    found = LookUp("glGenFramebuffers", Gl.GenFramebuffers) && LookUp("glDeleteFramebuffers", Gl.DeleteFramebuffers) &&
            LookUp("glBindFramebuffer", Gl.BindFramebuffer) && LookUp("glGenRenderbuffers", Gl.GenRenderbuffers) &&
            LookUp("glDeleteRenderbuffers", Gl.DeleteRenderbuffers) &&
            LookUp("glBindRenderbuffer", Gl.BindRenderbuffer) &&
            LookUp("glRenderbufferStorage", Gl.RenderbufferStorage) &&
            LookUp("glFramebufferRenderbuffer", Gl.FramebufferRenderbuffer) &&
            LookUp("glBlitFramebuffer", Gl.BlitFramebuffer);
  }
  return found;
}

bool Multisampled() {
  GLint buffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
  return buffers > 0;
}
}  // namespace

// The plugin binds no framebuffer of its own, so the window's, 0, is bound
// again afterwards.
void ReadWindowRgb(int width, int height, void* rgb) {
  // Rows are packed without padding: 3 pixels take 9 bytes, where GL's default alignment of 4
  // would step 12. The buffer needs width x height x 3 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!Multisampled() || !HaveFramebufferFunctions()) {
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return;
  }
  GLuint framebuffer = 0, renderbuffer = 0;
  Gl.GenRenderbuffers(1, &renderbuffer);
  Gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  Gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  Gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  Gl.GenFramebuffers(1, &framebuffer);
  // Only the draw target moves; the read target stays on the window, which makes it the blit's
  // source.
  Gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  Gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  // The scissor box would confine the blit.
  const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  Gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissored) glEnable(GL_SCISSOR_TEST);
  // Without this the read below would still take the multisampled window.
  Gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // GL_FRAMEBUFFER resets the draw and read targets together.
  Gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  Gl.DeleteFramebuffers(1, &framebuffer);
  Gl.DeleteRenderbuffers(1, &renderbuffer);
}
