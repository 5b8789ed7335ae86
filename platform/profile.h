#pragma once
// INI profile service, as the settings file of both programs needs it.
//
// Every text here is raw bytes in the file's code page (CP932): section,
// key and value are matched and written byte for byte, except that ASCII
// letters in section and key names compare without case. Lines are
// "[Section]" headers and "key=value" entries; blanks (space, tab) around
// names and values are ignored when reading; the first matching section and
// the first matching key in it win. CRLF, LF and a lone CR each end a line;
// a value ends at its first NUL byte. A UTF-8 byte-order mark at the very
// start (many editors write one) is no part of the first line; writes keep
// it where it is.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/safe_open.h"

namespace nv::profile {

// --- Pure functions on the file's contents ------------------------------

// The trimmed value of key in section, or nullopt when either is missing.
std::optional<std::string> FindValue(std::string_view contents, std::string_view section,
                                     std::string_view key);

// contents with key set to value: an existing entry's line is replaced in
// place, a new key goes after the last entry of its section, a missing
// section is appended at the end. Every other byte is kept. New lines use
// the line ending the contents already use (CRLF for empty contents).
std::string SetValue(std::string_view contents, std::string_view section, std::string_view key,
                     std::string_view value);

// One key and the value it is to be given.
struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// SetValue for each entry in turn, as that many single writes would leave
// the contents.
std::string SetValues(std::string_view contents, std::string_view section,
                      std::span<const KeyValue> entries);

// Leading-number reading of a profile value: blanks, an optional sign, then
// decimal digits up to the first other character. "abc" is 0, "12abc" 12.
// Out-of-range numbers saturate at the int limits.
int ParseInt(std::string_view value);

// True when the two names are equal with ASCII letters folded; the second
// byte of a double-byte CP932 character is never folded.
bool NamesEqual(std::string_view a, std::string_view b);

// --- File operations ------------------------------------------------------

// No settings file is this large: a bigger one is not read (defaults are
// returned) and not written, and is reported once on stderr; nor is a write
// made whose result would be bigger.
// A fuzz build may make it smaller (NV_PROFILE_MAX_FILE_BYTES), so that
// files at and past the cap stay cheap to make: the rule is the same at any
// size.
#ifndef NV_PROFILE_MAX_FILE_BYTES
#define NV_PROFILE_MAX_FILE_BYTES (size_t{1} << 20)
#endif
inline constexpr size_t kMaxFileBytes = NV_PROFILE_MAX_FILE_BYTES;

enum class ReadStatus { Ok, Missing, Unreadable, TooLarge };
struct FileRead {
  ReadStatus status;
  std::string data;  // the whole file when Ok
};

// Every operation on a path opens the path's folder once and uses the file
// in it through that handle; the hand-over folder's files go through its
// checks (OpenFolderOf in platform/handover.h). The forms taking a Folder
// use one the caller holds, for several files or operations.

// Reads the file in one go without blocking; only a regular file of at most
// kMaxFileBytes is Ok (a FIFO, device or folder is Unreadable; an unfit
// hand-over folder too).
FileRead ReadProfileFile(const std::string& path);
FileRead ReadProfileFile(const Folder& folder, const std::string& name);

// The whole file, or nullopt when ReadProfileFile finds it not Ok.
std::optional<std::string> ReadFile(const std::string& path);
std::optional<std::string> ReadFile(const Folder& folder, const std::string& name);

// Replaces the file in one step (WriteFileReplacing): the new contents go
// into a file beside it, which is then renamed over the old one, so a crash
// leaves one or the other; a link in its place is replaced, not followed.
// The old file's permission bits stay; a new file gets 0644. A file
// without its owner's write permission is not written (said once on
// stderr; false with errno EACCES).
bool ReplaceFile(const std::string& path, std::string_view contents);
bool ReplaceFile(const Folder& folder, const std::string& name, std::string_view contents);

// GetInt, GetString, WriteString and WriteStrings take a file that is
// plainly not Shift_JIS (it starts with a UTF-8 mark, or holds bytes no
// CP932 character has) as it is, and say so once per path on stderr.

// GetPrivateProfileInt: the number stored under key, or def when the file,
// section or key is missing.
int GetInt(std::string_view section, std::string_view key, int def, const std::string& path);
int GetInt(std::string_view section, std::string_view key, int def, const Folder& folder,
           const std::string& name);

// GetPrivateProfileString: the value, or def when missing, cut to its first
// maxBytes bytes.
std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                      const std::string& path, size_t maxBytes = 255);

// WritePrivateProfileString: sets key in section, creating file, section or
// key as needed. Each text ends at its first NUL. False when the file cannot
// be read or written, is too large or would become so, or a text holds a
// line break (nothing changes then).
bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 const std::string& path);

// Sets several keys of one section in one replace of the file: the bytes
// the same WriteString calls in that order would leave, or, refused as a
// whole on the same grounds, no change at all.
bool WriteStrings(std::string_view section, std::span<const KeyValue> entries,
                  const std::string& path);

}  // namespace nv::profile
