#pragma once
// The one folder both programs meet in: settings file and texture hand-over.
//
// The folder is checked through the handle it is then used by: every file in
// it is opened, created and renamed relative to an open Folder, so a link
// put in the folder's place after the check leads nowhere. Its path serves
// messages, and the callers that name the settings file by path (they come
// back here through OpenFolderOf).
#include <string>

#include "platform/contract.h"
#include "platform/safe_open.h"

namespace nv {

// $XDG_CONFIG_HOME/t_vosk_temp, or <home>/.config/t_vosk_temp when
// XDG_CONFIG_HOME is unset, empty or relative; <home> is $HOME when that is
// absolute, else the home folder of the password database. Empty when no
// home is known. A filesystem path (bytes), no trailing '/'. The folders
// above it are the user's own; the folder itself may be a link of the
// user's (OpenHandoverFolder).
std::string HandoverFolder();

// The hand-over folder, opened once and checked through that handle: a
// folder, ours, and writable by no one else. A link in its place is
// followed (once, through a descriptor of the link itself) only when the
// link is ours; what it leads to must then pass the same checks. (On
// Windows, where drive C is every user's: a folder and no reparse point.)
// A folder of ours that others may read or enter is made private
// (0700) there and then. Not open when the folder is missing or unfit;
// *why then says what makes an existing folder unfit, and is empty when
// there is none.
Folder OpenHandoverFolder(std::string* why = nullptr);

// HandoverFolder() + "/" + name while the folder is fit for use (ours and
// writable by no one else, or not there yet); empty otherwise, so that
// nothing is read from or written into a folder someone else controls. For
// messages and for callers that take a path: what they open goes through
// OpenFolderOf, and so through the check again.
std::string HandoverPath(const std::string& name);

// Creates the folder with its parents, mode 0700. True when it exists
// afterwards and is fit for use; an unfit folder is reported on stderr.
bool CreateHandoverFolder();

// The folder holding path, opened for one operation, and path's last
// component in *name (a path without a separator is in the working
// folder). The hand-over folder is opened only through OpenHandoverFolder;
// any other folder as Folder::Open opens it. Not open, with errno set, when
// that fails, the hand-over folder is unfit (EACCES when only its owner or
// mode stands in the way) or the name is empty.
Folder OpenFolderOf(const std::string& path, std::string* name);

#ifndef _WIN32
// A test program may define this to act right after each opening of the
// hand-over folder has passed its checks and before any file in it is
// used, for instance to swap the folder for a link. The programs do not.
[[gnu::weak]] void AfterHandoverFolderOpened(const std::string& folder);
#endif

}  // namespace nv
