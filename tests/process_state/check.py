#!/usr/bin/env python3
"""Fails when src/ holds a mutable object of namespace scope or a function-static one that
src/base/process_state.h does not name.

Usage: check.py SRC_DIR            check the tree
       check.py --self-test        check the finder on lines whose answer is known

Found are lines such as `Foo* gFoo = nullptr;` or `  static std::vector<int> cache;`; constants,
declarations of functions, forward declarations and `extern` declarations are not objects. The finder
reads lines, not C++, so it is deliberately eager: a false find is fixed by rewording the line, a miss
would let state slip in unlisted. The listing names each object as `// FILE : NAME : why`, FILE
relative to src/.
"""
import pathlib
import re
import sys

LISTING = "base/process_state.h"
SKIPPED_FILES = ("glyphs.inc", "font6x16.inc")  # generated tables

DECL = re.compile(r'^(static\s+|inline\s+)?(std::[\w:<>, *()]+|[A-Za-z_][\w:]*(<[^;]*>)?\*?)\s+\*?([A-Za-z_]\w*)'
                  r'(\s*=\s*[^;]*|\s*\{[^;]*\}|\([^;]*\))?;\s*(//.*)?$')
FUNCTION_STATIC = re.compile(r'^\s+static\s+(?!constexpr|const\b|_Thread|void\b)[^(;]*[ \w>]+\s+\*?(\w+)\s*(=|\{|\(|;)')
FORWARD = re.compile(r'^(struct|class|union|enum)\s+\w+;')
NOT_AN_OBJECT = re.compile(r'^(using|return|typedef|namespace|class|struct|enum|extern|friend|const |constexpr|'
                           r'inline constexpr|static constexpr|static const |template)')


def outside_templates(text):
    out, depth = "", 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif depth == 0:
            out += c
    return out


def found_name(line):
    """The name of the mutable object this line defines, or None."""
    if FORWARD.match(line):
        return None
    m = DECL.match(line)
    if m and not NOT_AN_OBJECT.match(line) and "(" not in outside_templates(line.split("=")[0]):
        return m.group(4)
    m = FUNCTION_STATIC.match(line)
    if m and "static_cast" not in line and "static_assert" not in line \
            and not re.search(r'\)\s*(const)?\s*(\{|;|override)', line):
        return m.group(1)
    return None


def find_all(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".inc") or path.name in SKIPPED_FILES:
            continue
        rel = path.relative_to(src).as_posix()
        if rel == LISTING:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
            name = found_name(line)
            if name:
                yield rel, number, name, line.strip()


def listed(src):
    entries = set()
    for line in (src / LISTING).read_text(encoding="utf-8").split("\n"):
        parts = [p.strip() for p in line.lstrip("/ ").split(" : ")]
        if len(parts) >= 3 and parts[2]:
            entries.add((parts[0], parts[1]))
    return entries


def check(src):
    allowed = listed(src)
    found = list(find_all(src))
    unlisted = [f for f in found if (f[0], f[2]) not in allowed]
    stale = sorted(allowed - {(f[0], f[2]) for f in found})
    for rel, number, name, text in unlisted:
        print(f"src/{rel}:{number}: process-wide '{name}' is not in src/{LISTING} (own it, or list it with its reason): {text}")
    for rel, name in stale:
        print(f"src/{LISTING}: '{rel} : {name}' is listed but no longer found; remove the line")
    print(f"{len(found)} process-wide objects, {len(unlisted)} unlisted, {len(stale)} stale listings")
    return 1 if unlisted or stale else 0


# (line, the name found or None)
CASES = [
    ("Window* gCurrentWindow = nullptr;", "gCurrentWindow"),
    ("std::function<std::unique_ptr<FilePicker>()> pickerFactory;", "pickerFactory"),
    ("std::optional<std::vector<std::string>> chosenFiles;", "chosenFiles"),
    ("std::atomic<Uint32> gMusicEndedEvent{0};", "gMusicEndedEvent"),
    ("static std::map<SDL_JoystickID, SDL_GameController*> pads;", "pads"),
    ("  static std::vector<Uint32> chunk;", "chunk"),
    ("  static State s;", "s"),
    ("  static std::mt19937_64 generator(", "generator"),  # its arguments on the lines below
    ("int gCount = 0;  // a comment", "gCount"),
    ("const int kLimit = 4;", None),
    ("constexpr int kLimit = 4;", None),
    ("static constexpr double kScale = 2.0;", None),
    ("  static const std::string kName = \"x\";", None),
    ("extern int gShared;", None),
    ("union SDL_Event;", None),
    ("void Step();", None),
    ("  static void Helper(int x);", None),
    ("  static int Count() const;", None),
    ("std::string Name(int id);", None),
    ("  return value;", None),
    ("  int local = 0;", None),
    ("  auto x = static_cast<int>(y);", None),
    ("using Map = std::map<int, int>;", None),
]


def self_test():
    failures = 0
    for line, want in CASES:
        got = found_name(line)
        if got != want:
            failures += 1
            print(f"finder: {line!r} gave {got!r}, want {want!r}")
    print(f"{len(CASES) - failures} of {len(CASES)} lines read as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(pathlib.Path(sys.argv[1])))
