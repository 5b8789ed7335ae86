#pragma once
// The launcher's command line: its text, the mode it asks for and the
// preview's host window. No window system needed. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace nv::launcher {

// What LauncherMain does for a command line.
enum class Mode { Preview, Configure, RunHidePointer, Run, End };

// The argument text after the program's name, as one text: the arguments
// joined by single blanks ("/p 1234" whether it came as one word or two).
std::string CommandText(const std::vector<std::string>& args);

// Second character (code point) of the text, ASCII letters upper-cased;
// empty for shorter texts.
std::string ModeLetter(const std::string& command);

// The mode table: the mode for the letter (and the text itself: an empty
// command line runs).
Mode ModeFor(const std::string& command);

// Host window number of "/p N": the text from the fourth character on, read
// as a leading number and rounded to 32 bits; 0 when there is none or it
// does not fit.
uint32_t HostWindowNumber(const std::string& command);

}  // namespace nv::launcher
