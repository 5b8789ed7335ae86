#include "renderer/wayland/wayland_state.h"

#include <GL/gl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "renderer/scene/run_end.h"

namespace nv::renderer::wayland {

namespace {

// Over our surfaces the pointer shows nothing.
void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {.enter = PointerEnter,
                                              .leave = PointerLeave,
                                              .motion = PointerMotion,
                                              .button = PointerButton,
                                              .axis = PointerAxis,
                                              .frame = PointerFrame,
                                              .axis_source = PointerAxisSource,
                                              .axis_stop = PointerAxisStop,
                                              .axis_discrete = PointerAxisDiscrete,
                                              // not sent to version 5
                                              .axis_value120 = nullptr};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* seat = static_cast<Seat*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  const char* text = static_cast<const char*>(map);
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(world.xkb, text, strnlen(text, size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return;
  }
  if (seat->state) xkb_state_unref(seat->state);
  if (seat->keymap) xkb_keymap_unref(seat->keymap);
  seat->keymap = keymap;
  seat->state = state;
}

void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
  auto* seat = static_cast<Seat*>(data);
  seat->down.clear();
  const auto* key = static_cast<const uint32_t*>(keys->data);
  for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) seat->down.push_back(key[i]);
}

// The keys are no longer ours to hold.
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  static_cast<Seat*>(data)->down.clear();
}

// A key that gives a character ends the run (control characters such as
// Escape, Return and Tab among them, as on X11); function, arrow and
// modifier keys give none.
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* seat = static_cast<Seat*>(data);
  std::erase(seat->down, key);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  seat->down.push_back(key);
  if (seat->state && xkb_state_key_get_utf32(seat->state, key + 8) != 0) world.quit = true;
}

void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
  auto* seat = static_cast<Seat*>(data);
  if (seat->state) xkb_state_update_mask(seat->state, depressed, latched, locked, 0, 0, group);
}

void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// A virtual keyboard (wtype) or pointer comes as a new capability.
void SeatCapabilities(void* data, wl_seat* wlSeat, uint32_t caps) {
  auto* seat = static_cast<Seat*>(data);
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !seat->keyboard) {
    seat->keyboard = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && seat->keyboard) {
    wl_keyboard_destroy(seat->keyboard);
    seat->keyboard = nullptr;
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !seat->pointer) {
    seat->pointer = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat->pointer, &kPointerListener, seat);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && seat->pointer) {
    wl_pointer_destroy(seat->pointer);
    seat->pointer = nullptr;
  }
}

void SeatName(void*, wl_seat*, const char*) {}

}  // namespace

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

namespace {

// One transparent pixel: a surface showing it shows nothing, but stays
// mapped and keeps the keyboard focus.
wl_buffer* ClearPixel() {
  if (!world.shm) return nullptr;
  const int fd = memfd_create("nivorelle-clear", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  wl_buffer* buffer = nullptr;
  if (ftruncate(fd, 4) == 0) {  // zero: ARGB all transparent
    wl_shm_pool* pool = wl_shm_create_pool(world.shm, fd, 4);
    buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
  }
  close(fd);
  return buffer;
}

}  // namespace

// A character key ended the run: the picture goes at once, the run is
// announced over (the launcher stops the music), and the process waits for
// the keys to come up with the surfaces still holding the focus, so the
// key and its repeat do not go to the window that would get it next.
void BeginHold() {
  world.holding = true;
  world.holdUntilNs = MonotonicNs() + kKeyHoldNs;
  wl_buffer* clear = ClearPixel();
  for (auto& o : world.outputs) {
    Surface* s = o->surface.get();
    if (!s || !s->configured) continue;
    if (clear) {
      if (s->viewportSet) wp_viewport_set_destination(s->viewport, -1, -1);
      wl_surface_set_buffer_scale(s->surface, 1);
      wl_surface_set_opaque_region(s->surface, nullptr);
      wl_surface_attach(s->surface, clear, 0, 0);
      wl_surface_damage(s->surface, 0, 0, INT32_MAX, INT32_MAX);
      wl_surface_commit(s->surface);
    } else if (s->eglSurface != EGL_NO_SURFACE) {
      MakeCurrent(*s);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      eglSwapBuffers(world.egl, s->eglSurface);
    }
  }
  wl_display_flush(world.display);
  AnnounceRunOver();
}

bool KeysDown() {
  for (auto& seat : world.seats) {
    if (!seat->down.empty()) return true;
  }
  return false;
}

}  // namespace nv::renderer::wayland
