#include "renderer/x11/glx_setup.h"

#include <GL/glxext.h>

#include <cstdio>
#include <cstring>

namespace nv::renderer {

bool HasExtension(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

bool CheckGlx(Display* dpy, const char* shownName) {
  int error = 0, event = 0;
  if (!glXQueryExtension(dpy, &error, &event)) {
    std::fprintf(stderr, "Nivorelle.dll: the X server of display \"%s\" has no GLX\n", shownName);
    return false;
  }
  int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
  XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
  if (!vi) {
    std::fprintf(stderr,
                 "Nivorelle.dll: display \"%s\" has no double-buffered RGB visual with a "
                 "depth buffer for OpenGL\n",
                 shownName);
    return false;
  }
  XFree(vi);
  return true;
}

bool RequestSwapInterval1(Display* dpy, GLXDrawable drawable) {
  const char* list = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
  auto proc = [](const char* name) {
    return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
  };
  if (HasExtension(list, "GLX_EXT_swap_control")) {
    if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(proc("glXSwapIntervalEXT"))) {
      set(dpy, drawable, 1);
      unsigned int value = 0;
      glXQueryDrawable(dpy, drawable, GLX_SWAP_INTERVAL_EXT, &value);
      if (value == 1) return true;
    }
  }
  if (HasExtension(list, "GLX_MESA_swap_control")) {
    if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(proc("glXSwapIntervalMESA"))) {
      if (set(1) == 0) return true;
    }
  }
  if (HasExtension(list, "GLX_SGI_swap_control")) {
    if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(proc("glXSwapIntervalSGI"))) {
      if (set(1) == 0) return true;
    }
  }
  return false;
}

}  // namespace nv::renderer
