#!/usr/bin/env python3
"""Each folder of renderer/, platform/ and launcher/ says what its files may
include; this holds every file to it. A file reaches what it includes and,
through the project's own headers, what they include in turn: a header of
another folder that pulls in X11 brings X11 along. And the folders depend
downhill: a file includes the project's headers of its own folder and of
the folders listed for it only.

  include_rules_test.py SOURCE_DIR            fails on a file that breaks its rule
  include_rules_test.py SOURCE_DIR --report   what each folder reaches
"""
import os
import re
import sys

# Header families, by the name inside <...> (or "..." for the headers the
# Wayland protocols make at build time). Anything else is the C or C++
# library, sys/types.h and sys/stat.h among it (the Windows C library has
# them too).
FAMILIES = [
    ("posix", r"^(unistd|fcntl|poll|pwd|grp|dirent|iconv|dlfcn|spawn|termios|sched|pthread|"
              r"syslog|glob|fnmatch|libgen|netdb|semaphore|wordexp)\.h$|^(netinet|arpa)/|"
              r"^sys/(?!(types|stat)\.h$)"),
    ("x11", r"^X11/|^xcb/"),
    ("glx", r"^GL/glx"),
    ("glut", r"^GL/(free)?glut"),
    ("gl", r"^GL/(gl|glu|glext)\.h$"),
    ("egl", r"^EGL/"),
    ("wayland", r"^wayland-|-client-protocol\.h$"),
    ("xkbcommon", r"^xkbcommon/"),
    ("win32", r"^(windows|mmsystem|shellapi|commdlg|commctrl|shlobj|objbase|io|winuser|wingdi|"
              r"dbt|winioctl|ntddcdrm|shlwapi|uxtheme|dwmapi|mmreg|process|direct)\.h$|^GL/wgl"),
    ("qt", r"^Q[A-Za-z]+$|^Qt[A-Za-z]*/"),
    ("sdl", r"^SDL"),
    ("cdio", r"^cdio/"),
    ("sd-bus", r"^systemd/"),
]

LINUX_GL = {"posix", "x11", "glx", "glut", "gl", "egl", "wayland", "xkbcommon"}

# Folder -> the families its files may reach. A file falls under the
# longest folder that holds it.
RULES = {
    "platform": {"posix"},
    "platform/x11": {"posix", "x11"},
    "platform/sound": {"posix", "sdl", "cdio"},
    "platform/win32": {"posix", "win32"},  # the Windows C library's fcntl.h, io.h
    "renderer": LINUX_GL,  # main.cpp picks X11 or Wayland
    # run_end.cpp (Linux only) hands stdout back to the launcher.
    "renderer/scene": {"posix"},
    "renderer/gl": {"posix", "gl"},
    "renderer/x11": {"posix", "gl", "glx", "glut", "x11"},
    "renderer/wayland": {"posix", "gl", "egl", "wayland", "xkbcommon"},
    "renderer/win32": {"gl", "win32"},
    "launcher": set(),
    "launcher/core": set(),
    "launcher/run": set(),
    "launcher/linux": {"posix"},
    "launcher/music": {"posix"},
    "launcher/idle": {"posix", "x11", "wayland", "sd-bus"},
    "launcher/qt": {"posix", "qt"},
    "launcher/x11": {"posix", "qt", "x11"},
    "launcher/win32": {"win32"},
    "launcher/translations": set(),
    "launcher/dialog": set(),
    "launcher/dialog/core": set(),
    "launcher/dialog/qt": {"posix", "qt", "x11"},
    "launcher/dialog/win32": {"win32"},
}

# Folder -> the other folders whose headers its files may include.
RENDERER_WINDOW = {"platform", "renderer/scene", "renderer/gl"}
LAUNCHER_LOGIC = {"platform", "launcher/core", "launcher/run"}
USES = {
    "platform": set(),
    "platform/x11": {"platform"},
    "platform/sound": {"platform"},
    "platform/win32": {"platform", "platform/sound"},  # the twins of both
    "renderer": RENDERER_WINDOW | {"renderer/x11", "renderer/wayland"},
    "renderer/scene": {"platform"},
    "renderer/gl": {"platform", "renderer/scene"},
    "renderer/x11": RENDERER_WINDOW,
    "renderer/wayland": RENDERER_WINDOW,
    "renderer/win32": RENDERER_WINDOW,
    "launcher": set(),
    "launcher/core": {"platform"},
    "launcher/run": {"platform", "launcher/core", "launcher/music"},
    "launcher/music": {"platform", "platform/sound"},
    "launcher/linux": LAUNCHER_LOGIC,
    "launcher/idle": LAUNCHER_LOGIC | {"launcher/linux"},
    "launcher/qt": LAUNCHER_LOGIC | {"launcher/x11", "launcher/linux", "launcher/idle",
                                     "launcher/music", "launcher/dialog/core",
                                     "launcher/dialog/qt"},
    "launcher/x11": LAUNCHER_LOGIC | {"platform/x11", "launcher/linux"},
    "launcher/win32": LAUNCHER_LOGIC | {"platform/win32", "launcher/music",
                                        "launcher/dialog/core", "launcher/dialog/win32",
                                        "launcher/translations"},
    "launcher/translations": {"launcher/core"},
    "launcher/dialog": set(),
    "launcher/dialog/core": {"platform", "launcher/core"},
    # The dialog's xcb calls get the connection from launcher/x11/.
    "launcher/dialog/qt": {"platform", "launcher/core", "launcher/dialog/core", "launcher/x11"},
    "launcher/dialog/win32": {"platform", "platform/win32", "launcher/core",
                              "launcher/dialog/core", "launcher/translations"},
}

# Files that break their folder's rule today while another part of the
# same restructuring is still under way: (file, family or folder). Each
# one goes when its move lands; one that no longer breaks the rule is an
# error, so the list cannot go stale.
KNOWN_EXCEPTIONS = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
INCLUDE_QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE = (".cpp", ".h")


def family_of(name):
    for family, pattern in FAMILIES:
        if re.search(pattern, name):
            return family
    return None


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def rule_of(path):
    folder = os.path.dirname(path)
    while folder and folder not in RULES:
        folder = os.path.dirname(folder)
    return folder


def reached(root, path, memo, stack=()):
    """The families path reaches, each with the chain that brings it."""
    if path in memo:
        return memo[path]
    memo[path] = {}  # a cycle adds nothing
    found = {}
    for kind, name in INCLUDE.findall(read(root, path)):
        if kind == '"' and os.path.isfile(os.path.join(root, name)):
            for family, chain in reached(root, name, memo).items():
                found.setdefault(family, [name] + chain)
            continue
        family = family_of(name)
        if family:
            found.setdefault(family, [name])
    memo[path] = found
    return found


def sources(root):
    for top in ("renderer", "platform", "launcher"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if f.endswith(SOURCE):
                    yield os.path.relpath(os.path.join(folder, f), root)


def main():
    root = sys.argv[1]
    report = "--report" in sys.argv[2:]
    memo = {}
    by_folder = {}
    broken, excused = [], set()
    for path in sorted(sources(root)):
        rule = rule_of(path)
        if rule is None:
            broken.append(f"{path}: its folder has no rule in this test")
            continue
        for name in INCLUDE_QUOTED.findall(read(root, path)):
            used = os.path.dirname(name)
            if not os.path.isfile(os.path.join(root, name)) or used == os.path.dirname(path):
                continue
            if used in USES[rule] or rule_of(name) in USES[rule]:
                continue
            if (path, used) in KNOWN_EXCEPTIONS:
                excused.add((path, used))
                continue
            broken.append(f"{path}: includes {name}, and {rule}/ uses no {used}/")
        families = reached(root, path, memo)
        by_folder.setdefault(os.path.dirname(path), set()).update(families)
        for family, chain in sorted(families.items()):
            if family in RULES[rule]:
                continue
            if (path, family) in KNOWN_EXCEPTIONS:
                excused.add((path, family))
                continue
            broken.append(f"{path}: {family} is not for {rule}/ (through {' -> '.join(chain)})")
    for path, what in sorted(KNOWN_EXCEPTIONS - excused):
        broken.append(f"{path}: no longer reaches {what}: drop it from KNOWN_EXCEPTIONS")
    if report:
        for folder, families in sorted(by_folder.items()):
            print(f"{folder + '/':28} {', '.join(sorted(families)) or '(the C++ library)'}")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
