/*
 * Writes the help text to stdout in two or three pieces, the middle one only for the hosted form.
 * Nothing here is computed from the option tables: names, ranges and defaults are typed into the
 * text. A change to ParseRendererLine or to the settings keys therefore has to be repeated here by
 * hand.
 */
#include "renderer/scene/usage.h"

#include <cstdio>

#include "platform/handover.h"

namespace nv::renderer {

void PrintUsage(bool withHostedForm) {
  // Each piece is itself a printf format, so a percent sign meant as text has to be doubled.
  std::printf(
      "Usage: Nivorelle.dll                 banknotes fall, fullscreen over every monitor,\n"
      "                                     until a character key is pressed\n");
  // The overrides are listed in this block as well, so without withHostedForm the reader sees
  // neither them nor the backend choices. The limits shown for --count and --max-fps are the ones
  // ParseRendererLine reports from settings::kNum, settings::kMaxFps and kMaxFpsOverrideHigh.
  if (withHostedForm) {
    std::printf(
        "       Nivorelle.dll --window-id ID  the same inside the X window ID (decimal or 0x\n"
        "                                     hex), until SIGTERM, SIGINT, SIGHUP or the\n"
        "                                     window goes\n"
        "       Nivorelle.dll --wayland       the first form natively on the Wayland\n"
        "                                     compositor WAYLAND_DISPLAY names (a layer\n"
        "                                     surface or a fullscreen window on each\n"
        "                                     output), until a character key, SIGTERM,\n"
        "                                     SIGINT, SIGHUP or the compositor's end\n"
        "       Nivorelle.dll --x11           the first form through X11 ($DISPLAY).\n"
        "                                     With neither: Wayland when a compositor\n"
        "                                     answers, else X11; NIVORELLE_BACKEND=\n"
        "                                     wayland|x11|auto chooses when neither is\n"
        "                                     given. --window-id is always X11.\n"
        "       Nivorelle.dll ... OVERRIDES   either of the above, these overriding the\n"
        "                                     settings file for this run only (the file\n"
        "                                     stays as it is), one or two dashes alike:\n"
        "         --count N                   Num: banknotes on screen, 100 to 5000\n"
        "         --max-fps N                 MaxFps: frames a second at most, 0 to 1000\n"
        "                                     (0 unpaced)\n"
        "         --primary-only              AllMonitors=0: the primary monitor only\n"
        "         --keep-aspect               KeepAspect=1: each monitor's own shape\n"
        "                                     A value missing or out of range: one line\n"
        "                                     on stderr, status 1.\n");
  }
  // The one %s is filled by HandoverFolder(), asked at the moment of printing. Its c_str() may
  // point into a temporary, which lives until printf has returned; keeping that pointer for later
  // use would not be valid.
  std::printf(
      "       Nivorelle.dll --help | -h     this text\n"
      "\n"
      "Files, in %s:\n"
      "  Nivorelle.ini                  settings; in [Section]:\n"
      "    Num          banknotes on screen, 100 to 5000 (2000 when absent)\n"
      "    AllMonitors  1: the scene on every monitor (default); 0: the primary only\n"
      "    KeepAspect   0: the fixed 4:3 picture (default); 1: each monitor's shape\n"
      "    MaxFps       frames a second at most; absent: the refresh rate; 0: unpaced\n"
      "  Tavorine1.alo, Tavorine2.alo   front and back picture of the banknote (BMP)\n"
      "\n"
      "See nivorelle(6) (man 6 nivorelle) for every settings key and the hand-over folder.\n",
      HandoverFolder().c_str());
}

}  // namespace nv::renderer
