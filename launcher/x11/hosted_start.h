#pragma once
// The window-system side of a hosted start: whether the display opens at
// all (checked before the toolkit, which would abort), and the window of
// its own that -window draws into.
#include <cstdint>
#include <functional>

class QWindow;

namespace nv::launcher {

// The display the toolkit is about to use: -display NAME (or --display)
// from the command line, else $DISPLAY; null when neither is there.
const char* DisplayName(int argc, char** argv);

// Opens and closes that display. When it cannot be opened, prints
// one line naming it on stderr and returns false. root gets the default
// screen's root window.
bool DisplayOpens(int argc, char** argv, uint32_t* root);

// Whether window exists on that display now.
bool WindowIdExists(int argc, char** argv, uint32_t window);

// A plain top-level window titled "Nivorelle", shown; onClose runs when it
// is closed. Nothing of ours paints into it: the renderer draws there.
QWindow* OpenOwnWindow(std::function<void()> onClose);

}  // namespace nv::launcher
