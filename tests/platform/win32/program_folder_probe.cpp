// Writes ProgramFolder() (UTF-8) into the file named by its argument.
#include <fstream>
#include <string>

#include "platform/program_path.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ofstream out(argv[1], std::ios::binary);
  out << nv::ProgramFolder();
  return out ? 0 : 1;
}
