#include "renderer/win32/cursor_win32.h"

#include <windows.h>

namespace nv::renderer {

// The system keeps the counter itself.
int ShowWindowsCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

}  // namespace nv::renderer
