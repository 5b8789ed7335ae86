/*
 * Defines GL and GLU functions under their own names, so that the program's calls land here, are
 * noted as text while recording is on, and go on to the real library either way. StartGlRecording
 * empties the list and turns recording on; StopGlRecording turns it off and hands the list over.
 * Numbers are written exactly and pictures as a hash, so two streams can be compared string by
 * string. The flag and the list are shared without a lock, so recorded calls must come from one
 * thread at a time.
 */
#include "tests/renderer/gl/gl_recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nvtest {

namespace {

bool recording = false;
std::vector<std::string> calls;

// The argument's type picks the form: int gives decimal, unsigned gives hex. A width of 320 reads
// "320", while the enum GL_MODELVIEW reads "0x1700".
void Put(std::string& s, int v) { s += std::to_string(v); }
void Put(std::string& s, unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  s += b;
}
// %a writes the binary value in hex without rounding, so values that differ only in the last bit
// still give different text. Rounded decimals could hide that.
void Put(std::string& s, double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%a", v);
  s += b;
}
// Widening a float to double is exact, so no digits are lost or made up.
void Put(std::string& s, float v) { Put(s, double(v)); }
void Put(std::string& s, const GLfloat* v, int n) {
  s += '{';
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    Put(s, v[i]);
  }
  s += '}';
}

// The Put overloads must stand above this template: for built-in argument types it finds only
// functions declared before it.
template <typename... Args>
void Record(const char* name, Args... args) {
  if (!recording) return;
  std::string s = name;
  s += '(';
  // The comma fold runs left to right, so arguments keep their order and only the first goes
  // without a comma: four ints give "glViewport(0,0,320,240)".
  bool first = true;
  ((s += first ? "" : ",", first = false, Put(s, args)), ...);
  s += ')';
  calls.push_back(std::move(s));
}

// Takes a finished line, for calls with an array argument, whose length Record could not know.
void RecordLine(std::string s) {
  if (recording) calls.push_back(std::move(s));
}

// The real function of that name: the next one after this program's, or
// GLU's own (the linker leaves GLU out when this file takes all its calls).
template <typename F>
F* Real(F*, const char* name) {
  // RTLD_NEXT skips this program's own definition. An ordinary lookup could return the wrapper
  // itself, which would then call itself without end. The unnamed first parameter serves only to
  // deduce the function type.
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    // Being static, the library is opened at most once and its handle is kept. If opening fails, f
    // stays null and the abort below ends the run.
    static void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (glu) f = dlsym(glu, name);
  }
  if (!f) {
    std::fprintf(stderr, "gl_recorder: no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F*>(f);
}

// Elements of a light or material vector.
int Elements(GLenum pname) { return pname == GL_SPOT_DIRECTION ? 3 : 4; }

// FNV-1a: pictures compare by their bytes without being kept.
unsigned Digest(const void* data, size_t size) {
  // The product wraps modulo 2^32, which unsigned arithmetic guarantees and FNV relies on. With
  // size 0 the start value comes back unchanged.
  unsigned h = 2166136261u;
  for (size_t i = 0; i < size; ++i)
    h = (h ^ static_cast<const unsigned char*>(data)[i]) * 16777619u;
  return h;
}

}  // namespace

void StartGlRecording() {
  calls.clear();
  recording = true;
}

std::vector<std::string> StopGlRecording() {
  recording = false;
  // The list is moved out, not copied, which leaves it in an unspecified state until
  // StartGlRecording clears it.
  return std::move(calls);
}

}  // namespace nvtest

// Each wrapper records, then calls the real function.
#define NV_PASS(name, ...)                       \
  static auto real = nvtest::Real(&name, #name); \
  return real(__VA_ARGS__)

using nvtest::Record;

extern "C" {

// NV_PASS looks the real function up on the first call and keeps it in a static. It ends in a
// return, so it has to come last, after Record.
void glClear(GLbitfield mask) {
  Record("glClear", unsigned(mask));
  NV_PASS(glClear, mask);
}
void glBindTexture(GLenum target, GLuint texture) {
  Record("glBindTexture", unsigned(target), unsigned(texture));
  NV_PASS(glBindTexture, target, texture);
}
void glMatrixMode(GLenum mode) {
  Record("glMatrixMode", unsigned(mode));
  NV_PASS(glMatrixMode, mode);
}
void glLoadIdentity() {
  Record("glLoadIdentity");
  NV_PASS(glLoadIdentity);
}
void glPushMatrix() {
  Record("glPushMatrix");
  NV_PASS(glPushMatrix);
}
void glPopMatrix() {
  Record("glPopMatrix");
  NV_PASS(glPopMatrix);
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Record("glRotatef", angle, x, y, z);
  NV_PASS(glRotatef, angle, x, y, z);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glTranslatef", x, y, z);
  NV_PASS(glTranslatef, x, y, z);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  Record("glColor3f", r, g, b);
  NV_PASS(glColor3f, r, g, b);
}
// A list call is one line in the stream. The calls inside the list are noted when it is compiled,
// between glNewList and glEndList, not when it is replayed.
void glCallList(GLuint list) {
  Record("glCallList", unsigned(list));
  NV_PASS(glCallList, list);
}
void glEnable(GLenum cap) {
  Record("glEnable", unsigned(cap));
  NV_PASS(glEnable, cap);
}
void glDisable(GLenum cap) {
  Record("glDisable", unsigned(cap));
  NV_PASS(glDisable, cap);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glViewport", int(x), int(y), int(width), int(height));
  NV_PASS(glViewport, x, y, width, height);
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glScissor", int(x), int(y), int(width), int(height));
  NV_PASS(glScissor, x, y, width, height);
}
void glMateriali(GLenum face, GLenum pname, GLint param) {
  Record("glMateriali", unsigned(face), unsigned(pname), int(param));
  NV_PASS(glMateriali, face, pname, param);
}
// Four floats are read from params, recording or not, so the array must hold that many, as the
// material colours do.
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  std::string s = "glMaterialfv(";
  nvtest::Put(s, unsigned(face));
  s += ',';
  nvtest::Put(s, unsigned(pname));
  s += ',';
  nvtest::Put(s, params, 4);
  nvtest::RecordLine(s + ')');
  NV_PASS(glMaterialfv, face, pname, params);
}
void glLightf(GLenum light, GLenum pname, GLfloat param) {
  Record("glLightf", unsigned(light), unsigned(pname), param);
  NV_PASS(glLightf, light, pname, param);
}
// Elements keeps the read within the caller's array: a spot direction has three floats, while
// positions and colours have four.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  std::string s = "glLightfv(";
  nvtest::Put(s, unsigned(light));
  s += ',';
  nvtest::Put(s, unsigned(pname));
  s += ',';
  nvtest::Put(s, params, nvtest::Elements(pname));
  nvtest::RecordLine(s + ')');
  NV_PASS(glLightfv, light, pname, params);
}
void glLightModeli(GLenum pname, GLint param) {
  Record("glLightModeli", unsigned(pname), int(param));
  NV_PASS(glLightModeli, pname, param);
}
void glLightModelfv(GLenum pname, const GLfloat* params) {
  std::string s = "glLightModelfv(";
  nvtest::Put(s, unsigned(pname));
  s += ',';
  nvtest::Put(s, params, 4);
  nvtest::RecordLine(s + ')');
  NV_PASS(glLightModelfv, pname, params);
}
void glColorMaterial(GLenum face, GLenum mode) {
  Record("glColorMaterial", unsigned(face), unsigned(mode));
  NV_PASS(glColorMaterial, face, mode);
}
void glShadeModel(GLenum mode) {
  Record("glShadeModel", unsigned(mode));
  NV_PASS(glShadeModel, mode);
}
void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  Record("glBlendFunc", unsigned(sfactor), unsigned(dfactor));
  NV_PASS(glBlendFunc, sfactor, dfactor);
}
void glHint(GLenum target, GLenum mode) {
  Record("glHint", unsigned(target), unsigned(mode));
  NV_PASS(glHint, target, mode);
}
// Here the real call comes first, because the list name to be recorded is its result. One list
// named 1 reads "glGenLists(1,0x1)".
GLuint glGenLists(GLsizei range) {
  static auto real = nvtest::Real(&glGenLists, "glGenLists");
  const GLuint list = real(range);
  Record("glGenLists", int(range), unsigned(list));
  return list;
}
void glNewList(GLuint list, GLenum mode) {
  Record("glNewList", unsigned(list), unsigned(mode));
  NV_PASS(glNewList, list, mode);
}
void glEndList() {
  Record("glEndList");
  NV_PASS(glEndList);
}
void glBegin(GLenum mode) {
  Record("glBegin", unsigned(mode));
  NV_PASS(glBegin, mode);
}
void glEnd() {
  Record("glEnd");
  NV_PASS(glEnd);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  Record("glNormal3f", x, y, z);
  NV_PASS(glNormal3f, x, y, z);
}
void glTexCoord2f(GLfloat s, GLfloat t) {
  Record("glTexCoord2f", s, t);
  NV_PASS(glTexCoord2f, s, t);
}
void glVertex2f(GLfloat x, GLfloat y) {
  Record("glVertex2f", x, y);
  NV_PASS(glVertex2f, x, y);
}
// The names exist only after the real call, so recording follows it. Only the first name is noted,
// and with n of 0 the array is not read at all.
void glGenTextures(GLsizei n, GLuint* textures) {
  static auto real = nvtest::Real(&glGenTextures, "glGenTextures");
  real(n, textures);
  Record("glGenTextures", int(n), n > 0 ? unsigned(textures[0]) : 0u);
}
// The names are input here, so they can be recorded before the call, in the same form as in
// glGenTextures.
void glDeleteTextures(GLsizei n, const GLuint* textures) {
  Record("glDeleteTextures", int(n), n > 0 ? unsigned(textures[0]) : 0u);
  NV_PASS(glDeleteTextures, n, textures);
}
void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  Record("glTexParameterf", unsigned(target), unsigned(pname), param);
  NV_PASS(glTexParameterf, target, pname, param);
}
void glPixelStorei(GLenum pname, GLint param) {
  Record("glPixelStorei", unsigned(pname), int(param));
  NV_PASS(glPixelStorei, pname, param);
}
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
               GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
  Record("gluLookAt", eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
  NV_PASS(gluLookAt, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  Record("gluPerspective", fovy, aspect, zNear, zFar);
  NV_PASS(gluPerspective, fovy, aspect, zNear, zFar);
}
// The digest stands in for the pixels. It reads width * height * channels bytes, one byte per
// channel with no row padding, so data must hold that many: a 64 by 64 GL_RGB picture is 12288
// bytes. The casts to size_t come before the multiplication, so the product is not computed in
// int.
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
  const int channels = format == GL_LUMINANCE ? 1 : format == GL_RGBA ? 4 : 3;
  Record("gluBuild2DMipmaps", unsigned(target), int(internalFormat), int(width), int(height),
         unsigned(format), unsigned(type),
         nvtest::Digest(data, size_t(width) * size_t(height) * size_t(channels)));
  NV_PASS(gluBuild2DMipmaps, target, internalFormat, width, height, format, type, data);
}

}  // extern "C"
