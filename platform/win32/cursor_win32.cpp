#include "platform/cursor.h"

#include <windows.h>

namespace nv::cursor {

// The system keeps the counter itself.
int Show(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

}  // namespace nv::cursor
