// nivorelle-idle: the idle watcher as a program of its own, which
// `Nivorelle.scr --idle` becomes at once. It stays in the session for
// hours, so it maps none of the toolkit's libraries.
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/idle/idle_command.h"

int main(int argc, char** argv) {
  return nv::idle::IdleCommand(std::vector<std::string>(argv + 1, argv + argc), stderr);
}
