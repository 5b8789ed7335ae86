/*
 * Finds and opens the folder that holds the run notes and locks. OpenRuntimeFolder takes the base
 * folder from the environment through RuntimeBase and has OpenPrivate check it; a reason coming
 * back from there sends it on to the hand-over folder and becomes the start of the caller's note.
 * RuntimeFolderPath applies the same path rule without touching the disk, so it can name the
 * private place even where opening would fall back.
 */
#include "launcher/linux/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/handover.h"

namespace nv::launcher {

namespace {

// Empty when the variable is unset or relative. Trailing slashes go, so "/run/user/1000//" becomes
// "/run/user/1000", while "/" stays.
std::string RuntimeBase() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  if (!base || base[0] != '/') return std::string();
  std::string path = base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Under(const std::string& base) {
  return base == "/" ? std::string("/") + kRuntimeFolderName : base + "/" + kRuntimeFolderName;
}

// Why the private place cannot be used ("" when it can, the folder open).
std::string OpenPrivate(const std::string& base, bool make, Folder* folder) {
  struct stat st {};
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can write into it";
  const std::string path = Under(base);
  // EEXIST is no failure: the folder may be there from an earlier start, and the checks below
  // judge it either way.
  if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make " + path;
  Folder open = Folder::Open(path);
  // An empty reason with *folder left closed: the caller then returns a closed folder, with no
  // fallback and no note.
  if (!open.IsOpen() && errno == ENOENT && !make) return std::string();
  if (!open.IsOpen()) return path + (errno == ELOOP ? " is a link" : " cannot be opened");
  // Checked through the open handle, so the folder judged is the one handed out, even if the path
  // changes meanwhile.
  if (fstat(open.Fd(), &st) != 0 || !S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != geteuid()) return path + " belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can write into " + path;
  // Read and search rights of others are taken away, not refused: 0755 becomes 0700.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) fchmod(open.Fd(), st.st_mode & 07700);
  *folder = std::move(open);
  return std::string();
}

}  // namespace

std::string RuntimeFolderPath() {
  const std::string base = RuntimeBase();
  return base.empty() ? HandoverFolder() : Under(base);
}

Folder OpenRuntimeFolder(std::string* note, bool make) {
  if (note) note->clear();
  const char* raw = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = RuntimeBase();
  std::string why;
  if (!base.empty()) {
    Folder folder;
    why = OpenPrivate(base, make, &folder);
    if (why.empty()) return folder;
    why = "XDG_RUNTIME_DIR (" + base + ") is not used: " + why;
  } else {
    why = raw && *raw ? "XDG_RUNTIME_DIR is not an absolute path" : "XDG_RUNTIME_DIR is not set";
  }
  // The settings folder, as before there was a private place.
  Folder folder = OpenHandoverFolder();
  // Only a missing folder is made; one refused for another reason stays as it is.
  if (!folder.IsOpen() && errno == ENOENT && make && !HandoverFolder().empty() &&
      CreateHandoverFolder())
    folder = OpenHandoverFolder();
  if (note && (folder.IsOpen() || make)) {
    std::string unfit;
    if (!folder.IsOpen()) OpenHandoverFolder(&unfit);
    const std::string handover = HandoverFolder();
    *note = folder.IsOpen() ? why + "; runs and locks are kept in " + handover
            : handover.empty()
                ? why + ", and no home folder is known: runs and locks cannot be kept"
                : why + ", and the folder " + handover + " cannot be used" +
                      (unfit.empty() ? "" : " (" + unfit + ")") + ": runs and locks cannot be kept";
  }
  return folder;
}

}  // namespace nv::launcher
