#include "launcher/linux/start_options.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "platform/handover.h"

namespace nv::launcher {

namespace {

// The option's name without its one or two dashes; empty for a non-option.
std::string OptionName(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) return arg.substr(2);
  if (arg.rfind('-', 0) == 0) return arg.substr(1);
  return std::string();
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits only in the given base (no sign, no blanks); nullopt past 32 bits.
std::optional<uint64_t> Digits(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    n = n * uint64_t(base) + uint64_t(d);
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<uint32_t> ParseWindowId(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  const bool hex = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  const auto n = hex ? Digits(t.substr(2), 16) : Digits(t, 10);
  if (!n || *n == 0) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const char* xscreensaverWindow) {
  CommandLine line;
  line.mode = ModeFor(CommandText(args));
  if (line.mode != Mode::End) return line;

  bool help = false, root = false, own = false;
  std::optional<uint32_t> id;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = OptionName(args[i]);
    std::string value;
    bool inlineValue = false;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (name == "help" || args[i] == "-h") {
      help = true;
    } else if (name == "root") {
      root = true;
    } else if (name == "window") {
      own = true;
    } else if (name == "window-id") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          line.error = "Nivorelle.scr: " + args[i] + " needs a window id (decimal or 0x hex)";
          line.start = Start::Bad;
          continue;
        }
        value = args[++i];
      }
      id = ParseWindowId(value);
      if (!id) {
        line.error = "Nivorelle.scr: \"" + value + "\" is not a window id (decimal or 0x hex)";
        line.start = Start::Bad;
      }
    }
  }
  if (help) {
    line.start = Start::Help;
    return line;
  }
  if (line.start == Start::Bad) return line;
  if (!root && !own && !id) return line;  // the original "end at once"

  line.start = Start::Hosted;
  line.mode = Mode::Run;
  if (id) {
    line.target = Target::WindowId;
    line.window = *id;
  } else if (root) {
    line.target = Target::Root;
    // A host that names no usable window leaves the root window.
    if (xscreensaverWindow) line.window = ParseWindowId(xscreensaverWindow).value_or(0);
  } else {
    line.target = Target::OwnWindow;
  }
  return line;
}

std::string UsageText() {
  return (
      "Usage: Nivorelle.scr [MODE]\n"
      "       Nivorelle.scr --root | --window-id ID | -window [OTHER OPTIONS]\n"
      "\n"
      "A screen saver: banknotes fall, tumble and land under a swaying camera.\n"
      "\n"
      "Modes (the second character of the command line picks the mode):\n"
      "  /s              run it, the mouse pointer hidden (-s and /S alike)\n"
      "  (nothing)       run it, the pointer left alone\n"
      "  /c              the settings dialog\n"
      "  /p N            the still preview in the X window with the decimal id N\n"
      "\n"
      "Hosted runs, for screen-saver hosts (one or two dashes alike):\n"
      "  --root          draw into the window in $XSCREENSAVER_WINDOW, else the\n"
      "                  root window\n"
      "  --window-id ID  draw into window ID (decimal or 0x hex); wins over --root\n"
      "  -window         draw into a window of its own, for trying it out\n"
      "  -fps and other options a host passes are ignored. A hosted run leaves the\n"
      "  pointer alone; of several at once only one plays the music.\n"
      "  --help, -h      this text\n"
      "\n"
      "A run ends when its renderer ends (a character key in a run of its own),\n"
      "on SIGTERM, SIGINT or SIGHUP, or when the window of -window is closed.\n"
      "\n"
      "Files, in $XDG_CONFIG_HOME/t_vosk_temp (else ~/.config/t_vosk_temp):\n"
      "  Nivorelle.ini   the settings, Shift_JIS text, section [Section]\n"
      "  Tavorine1.alo, Tavorine2.alo\n"
      "                  the banknote pictures, written at every run\n"
      "  music.lock      held by the hosted run that plays the music\n"
      "\n"
      "Keys of [Section]:\n"
      "  Num             most banknotes at once, 100 to 5000 (2000 when absent)\n"
      "  BGM区分         music: 0 none, 1 audio CD, 2 the file in BGMﾌｧｲﾙ\n"
      "  BGMﾘﾋﾟｰﾄ        CD track to repeat, 0 to play the disc straight through\n"
      "  BGMﾌｧｲﾙ         full path of an MP3 or WAV file\n"
      "  Width, Height   the primary monitor's size, written at every run\n"
      "  CDDevice        by hand: the CD drive or a .cue image\n"
      "  HomePage        by hand: the address the dialog's banner opens\n"
      "  AllMonitors     by hand: 1 the scene on every monitor (when absent),\n"
      "                  0 on the primary monitor only\n"
      "  KeepAspect      by hand: 0 the fixed 4:3 projection (when absent),\n"
      "                  1 each monitor's own shape\n"
      "  MaxFps          by hand: frames a second at most, 0 unpaced; when absent\n"
      "                  the primary monitor's refresh rate\n"
      "\n"
      "See nivorelle(6) (man 6 nivorelle) for every settings key, the hand-over\n"
      "folder and how to start it when idle.\n");
}

bool TakeMusicLock() {
  static int held = -1;
  if (held >= 0) return true;
  const std::string path = HandoverPath(kMusicLockName);
  // Not inherited by the renderer: a renderer that outlived us must not keep
  // the music away from the next run.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held = fd;  // never closed: the lock goes with the process
  return true;
}

}  // namespace nv::launcher
