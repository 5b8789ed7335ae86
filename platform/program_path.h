#pragma once
// Where the running program lies, and how the system joins names to a
// folder. Texts are UTF-8.
#include <string>

namespace nv {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder holding the running program, without a trailing separator
// (a root folder keeps its own); empty when it cannot be told.
std::string ProgramFolder();

// The bytes the system's file functions take for a UTF-8 path: the path
// itself on Linux, its ANSI (CP932) form on Windows; empty when it has no
// such form (no file can be opened under it then).
std::string FileSystemName(const std::string& utf8);

// The other way: a name the system gave, as UTF-8.
std::string FromFileSystemName(const std::string& name);

}  // namespace nv
