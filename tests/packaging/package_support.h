#pragma once
// Helpers for the install and package tests: an installed tree of our own,
// its file list, commands with their output, our processes by program file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"

namespace pkgtest {

namespace fs = std::filesystem;

// Runs a shell command line; its standard output and error, and its status.
struct Output {
  std::string text;
  int status = -1;
};
Output Capture(const std::string& command);

// Quotes a path for the shell.
std::string Q(const std::string& s);

// `cmake --install` of the build tree into DESTDIR=dest, with --prefix when
// prefix is given (the package's /usr), else the configured default; dest.
std::string Install(const std::string& dest, const std::string& prefix = "/usr");

// What lies under root, but folders: the relative path, then for a link
// " -> target", for a file " MODE" (octal).
std::map<std::string, std::string> Tree(const std::string& root);

// The files and links the install gives under /usr, as Tree shows them.
const std::map<std::string, std::string>& ExpectedTree();

// Processes whose program file is exe (after links).
std::vector<int> ProcessesOf(const std::string& exe);

// Pixels of the root window that are not black.
long LitPixels();
// Polls until the screen has at least `least` lit pixels (10 s at most); the last count.
long WaitForLitPixels(long least);

// A key to window w, released whatever happens to the window.
void PressKey(unsigned long w, const std::string& key);

}  // namespace pkgtest
