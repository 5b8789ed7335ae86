#pragma once
// Opening files that someone else could have swapped for a FIFO, a device or
// a link, without ever blocking and without writing through a link.
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nv {

enum class Openable {
  RegularFile,             // only a regular file
  RegularFileOrBlockDevice  // also a block device (a CD drive)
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

// Replaces folder/name with contents in one step: a new temporary file in
// the same folder (created exclusively, never through a link), synced, then
// renamed over name. A link named name is replaced, never followed. The
// file gets the old file's permission bits, or mode when there is none. On
// any failure the temporary file is removed and name is left as it was.
bool WriteFileReplacing(const std::string& folder, const std::string& name,
                        std::string_view contents, mode_t mode = 0644);

}  // namespace nv
