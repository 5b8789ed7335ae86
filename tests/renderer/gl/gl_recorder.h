#pragma once
// Records the GL and GLU calls the renderer's own code makes, each passed on
// to the real library: one line per call, every argument exact (floats and
// doubles in hexadecimal), so that two streams compare equal only when the
// very same calls went to GL. Linked into a program as a source of its own
// (gl_recorder.cpp), so its definitions take the renderer's calls before
// libGL's; calls made inside GLU and GLUT are not all seen.
#include <string>
#include <vector>

namespace nvtest {

// From now on, calls are kept (any kept before are dropped).
void StartGlRecording();

// The calls kept since StartGlRecording; recording stops.
std::vector<std::string> StopGlRecording();

}  // namespace nvtest
