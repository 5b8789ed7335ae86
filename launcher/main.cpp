#include "launcher/launcher_main.h"

int main(int argc, char** argv) { return nv::launcher::LauncherMain(argc, argv); }
