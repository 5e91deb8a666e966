#!/usr/bin/env python3
"""The soak drive: plays the running game like a restless player for a fixed time and samples its memory.

Started by bench/soak.sh with the game already up. Reads the probe file the game writes in a build
configured with -DTESSARINE_PROBE=ON (the screen on view, the ball and the paddle), steers with xdotool,
and samples the resident memory of the process every second, printing it every 30 s. With --memory-file
(the browser build) it samples the figures a helper writes there instead: the first number is the one
reported as "rss", a second one is reported beside it as the wasm heap. The same seed gives
the same choices every run; what the game answers (ball paths, timing) still differs a little.

Output: one line per 30 s, then a summary (peak, range and drift after minute 5, screens visited, screen
changes) in lines starting with "soak:" so a caller can grep them.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 1920, 1080
BALL = 44             # side of the ball picture
PANEL_TOP = 1038      # the paddle's top edge
MENU = [(400 + 380 * (i % 3) + 170, (350 if i < 3 else 710) + 170) for i in range(6)]
THUMBS = [(400 + 380 * (i % 3) + 170, (250 if i < 3 else 610) + 170) for i in range(6)]
ALBUM_ICON = (130, 980)
WINDOW_BUTTON = (1780, 1030)
RETURN_BUTTON = (220, 1018)
SIZES = [(960, 540), (1280, 720), (800, 600), (1200, 675), (640, 480)]


def sh(*args):
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


class Window:
    def __init__(self, wid):
        self.wid = wid
        self.geometry_at = 0.0
        self.w, self.h = 960, 540

    def refresh(self, force=False):
        now = time.monotonic()
        if not force and now - self.geometry_at < 2.0:
            return
        self.geometry_at = now
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.wid], capture_output=True,
                             text=True, check=False).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        try:
            self.w, self.h = int(values["WIDTH"]), int(values["HEIGHT"])
        except (KeyError, ValueError):
            pass

    def to_window(self, lx, ly):
        self.refresh()
        s = min(self.w / SCREEN_W, self.h / SCREEN_H)
        mx = (self.w - SCREEN_W * s) / 2
        my = (self.h - SCREEN_H * s) / 2
        return int(mx + lx * s), int(my + ly * s)

    def move(self, lx, ly):
        x, y = self.to_window(lx, ly)
        sh("xdotool", "mousemove", "--window", self.wid, str(x), str(y))

    def click(self, lx=None, ly=None):
        if lx is not None:
            self.move(lx, ly)
            time.sleep(0.05)
        sh("xdotool", "click", "1")

    def key(self, *keys):
        sh("xdotool", "key", "--clearmodifiers", *keys)

    def activate(self):
        sh("xdotool", "windowactivate", self.wid)

    def resize(self, w, h):
        sh("xdotool", "windowsize", self.wid, str(w), str(h))
        time.sleep(0.2)
        self.refresh(force=True)


def read_probe(path):
    try:
        with open(path, "r", encoding="ascii", errors="replace") as f:
            fields = f.readline().split()
    except OSError:
        return None
    if len(fields) < 9:
        return None
    name = fields[0]
    screen = last_identifier(name)
    try:
        nums = [int(v) for v in fields[1:9]]
    except ValueError:
        return None
    return {"screen": screen, "changes": nums[0], "x": nums[1], "y": nums[2], "vx": nums[3], "vy": nums[4],
            "panel": nums[5], "state": nums[6], "paused": nums[7]}


def last_identifier(mangled):
    """The last name of an Itanium-mangled type name: N9tessarine10TitleSceneE gives TitleScene."""
    parts, i = [], 0
    while i < len(mangled):
        m = re.match(r"\d+", mangled[i:])
        if not m:
            i += 1
            continue
        n = int(m.group())
        i += len(m.group())
        parts.append(mangled[i:i + n])
        i += n
    return parts[-1] if parts else mangled


def landing_x(p):
    """Where the ball's left edge will be when it reaches the paddle, with the side walls mirrored in."""
    x, y, vx, vy = p["x"], p["y"], p["vx"], p["vy"]
    land_y = PANEL_TOP - BALL
    if vy <= 0:
        # Rising: aim under it now; it comes back down later.
        return x
    t = max(0.0, (land_y - y) / vy)
    span = SCREEN_W - BALL
    pos = (x + vx * t) % (2 * span)
    return pos if pos <= span else 2 * span - pos


def status_kb(pid, field):
    """A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"), or None when the process is gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def rss_kb(pid):
    return status_kb(pid, "VmRSS")


def hwm_kb(pid):
    """The process's peak resident memory so far."""
    return status_kb(pid, "VmHWM")


def memory_file_kb(path):
    """The numbers (kB) on the first line of a memory file, or None when there is none: the page is gone."""
    try:
        with open(path, "r", encoding="ascii", errors="replace") as f:
            nums = [int(v) for v in re.findall(r"\d+", f.readline())]
    except OSError:
        return None
    return nums or None


class Drive:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.win = Window(args.wid)
        self.screen = None
        self.entered = time.monotonic()
        self.next_action = 0.0
        self.visits = {}
        self.changes = 0
        self.mode_win = True
        self.stage_started = 0.0
        self.last_launch = 0.0
        self.heap = []

    def enter(self, screen):
        self.screen = screen
        self.entered = time.monotonic()
        self.visits[screen] = self.visits.get(screen, 0) + 1
        self.next_action = self.entered + self.rng.uniform(0.6, 2.5)
        if screen in ("GameScene",):
            # Most stages are played to win; some are thrown away on purpose so the lose screen shows too.
            self.mode_win = self.rng.random() < 0.7
            self.stage_started = self.entered

    def window_chore(self):
        r = self.rng.random()
        if r < 0.4:
            self.win.activate()
            self.win.key("F11")
            time.sleep(0.4)
            self.win.refresh(force=True)
        elif r < 0.55:
            self.win.key("Escape")
            time.sleep(0.3)
            self.win.refresh(force=True)
        else:
            w, h = self.rng.choice(SIZES)
            self.win.key("Escape")
            time.sleep(0.2)
            self.win.resize(w, h)

    def wander(self):
        for _ in range(self.rng.randint(1, 4)):
            self.win.move(self.rng.randrange(SCREEN_W), self.rng.randrange(SCREEN_H))
            time.sleep(0.03)

    def step_title(self):
        r = self.rng.random()
        if r < 0.5:
            self.win.click(*self.rng.choice(MENU))
        elif r < 0.65:
            self.win.click(*ALBUM_ICON)
        elif r < 0.72:
            self.win.click(*WINDOW_BUTTON)
            time.sleep(0.4)
            self.win.refresh(force=True)
        elif r < 0.82:
            self.window_chore()
        elif r < 0.9:
            for _ in range(self.rng.randint(1, 5)):
                self.win.key(self.rng.choice(["Up", "Down", "Left", "Right"]))
            self.win.key("Return")
        else:
            self.wander()

    def step_stage(self, p):
        now = time.monotonic()
        if now - self.stage_started > self.args.stage_limit:
            self.mode_win = False  # a stage that drags on is let go, so the drive moves on
        if p["paused"]:
            self.win.click(SCREEN_W // 2, SCREEN_H // 2)
            return
        if p["state"] == 0:
            if now - self.last_launch > 0.8:
                self.last_launch = now
                self.win.click(self.rng.randrange(200, 1700), 900)
            return
        if self.mode_win:
            target = landing_x(p) + BALL / 2
        else:
            centre = p["x"] + BALL / 2
            target = centre + 600 if centre < SCREEN_W / 2 else centre - 600
        self.win.move(min(max(target, 0), SCREEN_W - 1), 1000)
        if now >= self.next_action:
            self.next_action = now + self.rng.uniform(4, 12)
            r = self.rng.random()
            if r < 0.15:
                self.win.key("p")
                time.sleep(self.rng.uniform(0.2, 1.0))
                self.win.key("p")
            elif r < 0.3:
                self.window_chore()

    def step_menu_like(self):
        """Album, result and viewer screens: a click where it counts, or the keys."""
        s = self.screen
        r = self.rng.random()
        if s == "AlbumScene":
            if r < 0.6:
                self.win.click(*self.rng.choice(THUMBS))
            elif r < 0.8:
                self.win.click(*RETURN_BUTTON)
            elif r < 0.9:
                self.win.key("BackSpace")
            else:
                self.window_chore()
        elif s == "ShowScene":
            if r < 0.85:
                self.win.click(self.rng.randrange(SCREEN_W), self.rng.randrange(SCREEN_H))
            else:
                self.win.key("Return")
        elif s in ("WinScene", "LoseScene", "PictureWinScene"):
            if r < 0.6:
                self.win.click(*RETURN_BUTTON)
            elif r < 0.85:
                self.win.key("BackSpace")
            else:
                self.window_chore()
        else:
            # Error screens and anything unforeseen: a click, then the way back.
            self.win.click(SCREEN_W // 2, SCREEN_H // 2)
            self.win.key("BackSpace")

    def fresh_stage(self):
        """The single screen the soak is held against: from a fresh start, a stage (01 unless --stage says
        otherwise) played to win for --fresh-stage seconds; its peak resident memory (sampled, and the
        process's own high-water mark)."""
        a = self.args
        deadline = time.monotonic() + 60
        on_stage = None
        peak = 0
        f11_pending = a.fullscreen
        while True:
            now = time.monotonic()
            p = read_probe(a.probe)
            if f11_pending and p is not None and p["screen"] == "TitleScene":
                # The drive goes fullscreen too, where the window's buffers are the display's size.
                self.win.activate()
                self.win.key("F11")
                time.sleep(1)
                self.win.refresh(force=True)
                f11_pending = False
                continue
            if p is not None and p["screen"] == "GameScene":
                if on_stage is None:
                    on_stage = now
                    self.enter("GameScene")
                    self.mode_win = True
                    self.next_action = float("inf")  # the stage alone: no pauses, resizes or F11
                self.step_stage(p)
            elif on_stage is None and p is not None and p["screen"] == "TitleScene" and now >= self.next_action:
                self.win.click(*MENU[a.stage - 1])
                self.next_action = now + 2
            kb = rss_kb(a.pid)
            if kb is None:
                print("soak: the game is gone", flush=True)
                return 1
            if on_stage is not None:
                peak = max(peak, kb)
                if now - on_stage >= a.fresh_stage:
                    break
            elif now > deadline:
                print(f"soak: stage {a.stage:02d} did not open", flush=True)
                return 1
            time.sleep(0.02)
        print(f"soak: fresh start, stage {a.stage:02d}{' fullscreen' if a.fullscreen else ''} for {a.fresh_stage:g} s: "
              f"peak rss {peak / 1024:.1f} MB, "
              f"high-water mark {hwm_kb(a.pid) / 1024:.1f} MB", flush=True)
        return 0

    def run(self):
        a = self.args
        start = time.monotonic()
        end = start + a.minutes * 60
        samples = []  # (seconds, kB)
        heap = []  # the same for the wasm heap, with --memory-file
        next_sample = start
        next_print = start + 30
        peak = 0
        print(f"soak: drive seed {a.seed}, {a.minutes:g} min, process {a.pid}", flush=True)
        while True:
            now = time.monotonic()
            if now >= end:
                break
            if now >= next_sample:
                if a.memory_file:
                    figures = memory_file_kb(a.memory_file)
                    kb = figures[0] if figures else None
                    if figures and len(figures) > 1:
                        heap.append((now - start, figures[1], self.screen))
                else:
                    kb = rss_kb(a.pid)
                if kb is None:
                    print("soak: the game is gone", flush=True)
                    break
                samples.append((now - start, kb, self.screen))
                peak = max(peak, kb)
                next_sample += 1.0
            if now >= next_print:
                t, kb, _ = samples[-1]
                wasm = f"  wasm heap {heap[-1][1] / 1024:7.1f} MB" if heap else ""
                print(f"soak: {t:6.0f} s  rss {kb / 1024:7.1f} MB  peak {peak / 1024:7.1f} MB{wasm}  "
                      f"screen {self.screen}  changes {self.changes}", flush=True)
                next_print += 30
            p = read_probe(a.probe)
            if p is None:
                time.sleep(0.1)
                continue
            if p["screen"] != self.screen or p["changes"] != self.changes:
                self.changes = p["changes"]
                self.enter(p["screen"])
            if self.screen == "GameScene":
                self.step_stage(p)
                time.sleep(0.02)
                continue
            if now >= self.next_action:
                self.step_menu_like() if self.screen != "TitleScene" else self.step_title()
                self.next_action = time.monotonic() + self.rng.uniform(0.6, 2.5)
            else:
                time.sleep(0.05)
        self.heap = heap
        self.summary(samples, peak)
        if not a.memory_file and (hwm := hwm_kb(a.pid)) is not None:
            # Between the samples: a screen change's moment with both screens' pictures, say.
            print(f"soak: high-water mark {hwm / 1024:.1f} MB (compare SOAK_FRESH_STAGE's)", flush=True)
        if heap:
            self.summary(heap, max(kb for _, kb, _ in heap), "wasm heap")

    def summary(self, samples, peak, figure="rss"):
        mb = lambda kb: kb / 1024
        # The first figure's lines stay as they were; another figure's carry its name.
        name = "" if figure == "rss" else f" {figure}"
        print(f"soak: peak {figure} {mb(peak):.1f} MB", flush=True)
        late = [kb for t, kb, _ in samples if t >= 300]
        if late:
            first = late[0]
            print(f"soak:{name} after minute 5: min {mb(min(late)):.1f} MB, max {mb(max(late)):.1f} MB, "
                  f"at minute 5 {mb(first):.1f} MB, at the end {mb(late[-1]):.1f} MB, "
                  f"drift {mb(late[-1] - first):+.1f} MB", flush=True)
            # A stage needs more pictures than a menu: the same screen compared with itself over time.
            by_screen = {}
            for t, kb, screen in samples:
                if t >= 300:
                    by_screen.setdefault(screen, []).append(kb)
            for screen, kbs in sorted(by_screen.items()):
                print(f"soak:{name} after minute 5 on {screen}: min {mb(min(kbs)):.1f} MB, max {mb(max(kbs)):.1f} MB, "
                      f"median {mb(sorted(kbs)[len(kbs) // 2]):.1f} MB ({len(kbs)} samples)", flush=True)
        else:
            print(f"soak:{name} after minute 5: (run shorter than 5 minutes)", flush=True)
        if figure != "rss":
            return
        visited = ", ".join(f"{k} {v}" for k, v in sorted(self.visits.items()))
        print(f"soak: screens visited: {visited}", flush=True)
        print(f"soak: screen changes {self.changes}", flush=True)
        if self.args.samples:
            with open(self.args.samples, "w", encoding="ascii") as f:
                # With --memory-file the wasm heap follows as a fourth column.
                heap = [f" {kb}" for _, kb, _ in self.heap] if len(self.heap) == len(samples) else [""] * len(samples)
                for (t, kb, screen), more in zip(samples, heap):
                    f.write(f"{t:.1f} {kb} {screen}{more}\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pid", required=True, help="process whose resident memory is sampled")
    ap.add_argument("--wid", required=True, help="X window id of the game")
    ap.add_argument("--probe", required=True, help="the probe file the game writes")
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--seed", type=int, default=20261215)
    ap.add_argument("--stage-limit", type=float, default=100, help="seconds before a stage is let go")
    ap.add_argument("--samples", help="write every 1 s sample (seconds, kB) to this file")
    ap.add_argument("--memory-file", help="sample the first number (kB) written in this file instead of the "
                    "process's resident memory; a second number is reported as the wasm heap")
    ap.add_argument("--fresh-stage", type=float, help="instead of the drive: a stage (01, or --stage) from a fresh "
                    "start for this many seconds, and its peak memory")
    ap.add_argument("--stage", type=int, default=1, choices=range(1, 6),
                    help="with --fresh-stage: the stage to open, 1-5 (the ones open from a fresh start)")
    ap.add_argument("--fullscreen", action="store_true", help="with --fresh-stage: F11 on the title first")
    args = ap.parse_args()
    if args.fresh_stage:
        return Drive(args).fresh_stage()
    Drive(args).run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
