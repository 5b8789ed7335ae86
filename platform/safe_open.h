#pragma once
// Opening files that someone else could have swapped for a FIFO, a device or
// a link, without ever blocking and without writing through a link; and
// folders held open, so that the folder checked is the folder used.
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nv {

enum class Openable {
  RegularFile,              // only a regular file
  RegularFileOrBlockDevice  // also a block device (a CD drive)
};

// A folder held open for as long as this lives. Files in it are opened,
// created and renamed through it, never by its path looked up again, so a
// link put in the folder's place meanwhile changes nothing. On Windows the
// handle shares no delete access, so no one can rename or remove the folder
// while it is held, and its files are named under its path.
class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  ~Folder();

  // path opened as a folder. A link (on Windows any reparse point) in its
  // place is not followed; links higher up the path are, as the user who
  // owns those folders chose. Not open when that fails, with errno: ENOENT
  // nothing there, ENOTDIR no folder, ELOOP a link, another for the rest.
  static Folder Open(const std::string& path);

#ifndef _WIN32
  // A folder descriptor (O_DIRECTORY, close-on-exec) taken over, with the
  // path it was reached by.
  static Folder Adopt(int fd, const std::string& path);
#endif

  bool IsOpen() const;
  // The path it was opened by, for messages only.
  const std::string& Path() const { return path_; }
  // Path() and name, for messages only.
  std::string PathOf(const std::string& name) const;
#ifdef _WIN32
  void* Handle() const { return handle_; }
#else
  int Fd() const { return fd_; }
#endif

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// A read-only descriptor (close-on-exec, back in blocking mode) of what path
// names, when that is a regular file (or a block device if allowed). The
// open itself never waits: a FIFO, a socket or a terminal is opened without
// blocking, seen for what it is through the descriptor, and refused. -1 with
// errno set when it fails; EINVAL when path names something of another kind.
int OpenForReading(const std::string& path, Openable kind = Openable::RegularFile);

// The same as a C stream ("rb"); nullptr on failure.
FILE* FopenForReading(const std::string& path, Openable kind = Openable::RegularFile);

// True when path names a regular file (or a block device if allowed) that
// can be opened for reading.
bool IsReadable(const std::string& path, Openable kind = Openable::RegularFile);

// The same for the file name in folder: one name, no separator, not "." or
// ".." (EINVAL otherwise; EBADF when folder is not open). A link named name
// is followed, as the path forms follow one.
int OpenForReading(const Folder& folder, const std::string& name,
                   Openable kind = Openable::RegularFile);
FILE* FopenForReading(const Folder& folder, const std::string& name);

// Replaces name in folder with contents in one step: a new temporary file
// in the same folder (created exclusively, never through a link), synced,
// then renamed over name, and the folder synced. A link named name is
// replaced, never followed. The file gets the old file's permission bits,
// or mode when there is none (Windows keeps no such bits). On any failure
// the temporary file is removed and name is left as it was.
bool WriteFileReplacing(const Folder& folder, const std::string& name, std::string_view contents,
                        mode_t mode = 0644);
// The same in the folder at path, opened once for it (Folder::Open).
bool WriteFileReplacing(const std::string& folder, const std::string& name,
                        std::string_view contents, mode_t mode = 0644);

#ifndef _WIN32
// For a signal handler that ends the process at once: end(sig) now when no
// WriteFileReplacing is under way in any thread, else as soon as the last
// one has finished, so that no temporary file is left and no replacement
// is cut in half. Replacements asked for after that fail (EINTR). Safe in
// a signal handler; end must be too, and must not return.
void EndBetweenWrites(int sig, void (*end)(int));
#endif

}  // namespace nv
