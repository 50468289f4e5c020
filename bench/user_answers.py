#!/usr/bin/python3
"""What a user meets while a file opened from the command line is still being
copied aside, taken through the real windows on X (a virtual display when none
is set), for each program build, kind of file and disk speed. As root.

The file is one hour of 44.1 kHz 16-bit stereo noise made with sox, opened as
  own     the user's own file (the program runs as root, the file is root's);
  other   another user's file (the program runs as --user, made if missing);
  bindfs  the user's own file through a bindfs mount of its folder.
The disk is read-limited by a v1 blkio control group (blkio.throttle.
read_bps_device) holding the program, its playback server and the bindfs
daemon; the page cache is dropped before each launch.

Each launch pings the main window from the start on (one _NET_WM_PING always
outstanding, each counted from its sending; see open_answers.py) and does one
of these, right after the first painted wave (paint: from the launch to it):
  use     drags in the wave near its end (XTest, positions computed from the
          window), presses ` (play the selection), Space once it sounds, F3,
          F3, F2 (zoom), and waits until the copy is whole; then Volume > Fade
          In tells whether the drag made a range (a point brings the box
          " Confirm Selection [Fade In]", which is cancelled).
            gap    the longest unanswered ping from the first paint until the
                   copy is whole, and at least until 3 s after the last key;
            range  first drags that made a range, of those made (here and
                   in save);
            sound  from the ` key to the first non-zero sample the simulated
                   device plays (ZENTAVO_AUDIO=sim:capture=FILE); "never"
                   when none came within two minutes;
            kept   from the launch until the copy is whole.
  save    the same drag and Fade In (where the drag made only a point, the
          box is answered with Return: its default fades from the point to the
          end, so there is a change to save), then File > Save (the menu
          opened by a click on File, the entry taken with the arrow keys and
          Return).
            sgap   the longest unanswered ping from the Save until it is done
                   (the file replaced and a ping answered after that);
            save   the seconds from the Save until then;
            bar    from the Save until a progress bar was first seen: the
                   status line's (looked for every 100 ms in the X server's
                   picture of the window) or the "Please wait" window's, shown
                   while the save waits for the copy; "-" when never;
            bar%   the share of those looks that saw it;
            at     how far the copy had come at the Save (%).
  record  (no read limit) a recorder appends noise to a WAVE file in real time
          and rewrites its header every second; once past 4 MiB the file is
          opened, then saved under another name with File > Save As (a box
          shown at the open is named and closed with Return first). sox
          compares what was saved with the recording's first frames: "equal",
          "silent" (every sample zero) or "differs".
Builds, kinds and steps alternate within each round; medians over the rounds
are printed, a table per build, with the load average before and after.

  bench/user_answers.py [-n N] [--rates 25,8] [--kinds own,other,bindfs]
                        [--steps use,save,record] [--user NAME] [--data DIR]
                        PROGRAM[,PROGRAM...]

--data keeps the made files (default /var/tmp/zv-user-answers). Needs sox,
bindfs, xdotool, python3-xlib and xvfb (Debian's packages of those names).
"""
import argparse
import math
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True   # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from open_answers import Run, copies, drop_caches, ensure_display, settings_without_guide  # noqa: E402
from Xlib import X, XK, display  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

HOUR = "long.wav"
SOUND_LIMIT = 120   # s from a play key; the copy at 8 MB/s takes about 80
FRAME = 4


class Hands:
    """A user's mouse and keys at the X server (XTest), at positions relative
    to the program's main window; the program is pinged meanwhile."""

    def __init__(self, d, run):
        self.d = d
        self.run = run

    def origin(self):
        g = self.run.window.get_geometry()
        pos = self.run.window.translate_coords(self.d.screen().root, 0, 0)
        return -pos.x, -pos.y, g.width, g.height

    def at(self, fx, fy):
        """A point of the window given as shares of its width and height."""
        x0, y0, w, h = self.origin()
        return x0 + int(w * fx), y0 + int(h * fy)

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.flush()

    def button(self, down):
        xtest.fake_input(self.d, X.ButtonPress if down else X.ButtonRelease, 1)
        self.d.flush()

    def key(self, name):
        """Presses and releases a key; returns the time of the press."""
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        self.d.flush()
        t = time.monotonic()
        self.run.wait(0.03)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.flush()
        return t

    def keys(self, *names, gap=0.15):
        for n in names:
            self.key(n)
            self.run.wait(gap)

    def drag(self, fx0, fx1, fy, steps=12):
        x0, y = self.at(fx0, fy)
        x1, _ = self.at(fx1, fy)
        self.move(x0, y)
        self.run.wait(0.05)
        self.button(True)
        for i in range(1, steps + 1):
            self.run.wait(0.03)
            self.move(x0 + (x1 - x0) * i // steps, y)
        self.run.wait(0.05)
        self.button(False)

    def click(self, x, y):
        self.move(x, y)
        self.run.wait(0.05)
        self.button(True)
        self.run.wait(0.03)
        self.button(False)

    def menu(self, *keys):
        """Opens File with a click on it (the menu bar's first entry), then
        goes with keys: Right to the next menu (its first entry taken), Down
        to the next entry. Returns the time Return was pressed."""
        x0, y0, _, _ = self.origin()
        self.click(x0 + 20, y0 + 8)
        self.run.wait(0.4)
        self.keys(*keys)
        return self.key("Return")

    def fade_in(self):
        # Volume is the sixth menu; its first entries: Maximize, Fade Out, Fade In.
        return self.menu("Right", "Right", "Right", "Right", "Right", "Down", "Down")

    def save(self):
        # New, Open, Close, Save (the first Down takes New).
        return self.menu("Down", "Down", "Down", "Down")

    def save_as(self):
        return self.menu("Down", "Down", "Down", "Down", "Down")


# The window a save shows while it waits for the copy (with its own bar).
WAIT_TITLE = "Please wait"


def boxes(d, run):
    """Titles of the program's other top-level windows that are shown, menus aside."""
    pid_atom = d.intern_atom("_NET_WM_PID")
    name_atom = d.intern_atom("_NET_WM_NAME")
    found = []
    for w in d.screen().root.query_tree().children:
        try:
            if w.id == run.window.id:
                continue
            attrs = w.get_attributes()
            if attrs.map_state != X.IsViewable or attrs.override_redirect:
                continue
            p = w.get_full_property(pid_atom, X.AnyPropertyType)
            if not p or p.value[0] not in run.pids:
                continue
            t = w.get_full_property(name_atom, X.AnyPropertyType)
            found.append(t.value.decode(errors="replace") if t else "")
        except Exception:
            pass
    return found


def confirm_box(d, run):
    return any("Confirm Selection" in b for b in boxes(d, run))


def made_a_range(d, run, hands, on_point="Escape"):
    """Fade In over the selection: a point brings the box that asks which range
    was meant (answered with the key 'on_point'), a range is faded without one.
    None when neither could be told within ten minutes."""
    pressed = hands.fade_in()
    if not run.wait(until=lambda: confirm_box(d, run) or run.pinger.answered_since(pressed + 0.05), limit=600):
        return None
    # A box is shown before the window answers again; give it a moment to come.
    if run.wait(1.0, until=lambda: confirm_box(d, run)):
        # A key pressed before the box has the focus goes to the blocked main
        # window and is lost: press it again while the box stays.
        for _ in range(10):
            shown = time.monotonic()
            run.wait(until=lambda: run.pinger.answered_since(shown), limit=60)
            run.wait(0.3)
            hands.key(on_point)
            if run.wait(2.0, until=lambda: not confirm_box(d, run)):
                break
        return False
    return True


class Capture:
    """The simulated device's record of what it played: the first non-zero byte."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def skip(self):
        self.offset = os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def sounded(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
        except OSError:
            return False
        self.offset += len(chunk)
        return chunk.count(0) != len(chunk)


def bar_shown(d, run):
    """The status line shows the progress bar: the bar's place, most of the
    line's right half, is filled (done and yet to go) instead of showing the
    line's own background, as at its left end."""
    g = run.window.get_geometry()
    try:
        img = run.window.get_image(0, g.height - 8, g.width, 1, X.ZPixmap, 0xFFFFFFFF)
    except Exception:
        return False
    px = [img.data[i:i + 3] for i in range(0, len(img.data) - 3, 4)]   # BGRx
    place = px[int(len(px) * 0.55):int(len(px) * 0.95)]
    return sum(p != px[1] for p in place) >= 0.9 * len(place)


def copy_share(run, size):
    """How much of the file the copy holds (0..1), or None with no copy."""
    if run.kept_at is not None:
        return 1.0
    shares = []
    for fd in copies(run.pids, run.tmp):
        try:
            shares.append(os.stat(fd).st_size / size)
        except OSError:
            pass
    return max(shares, default=None)


def stamp(path):
    s = os.stat(path)
    return s.st_ino, s.st_mtime_ns, s.st_size


def use(d, run, file, size, capture):
    r = {}
    run.wait(until=lambda: run.painted is not None and run.window is not None)
    painted = run.painted
    r["paint"] = painted - run.start
    hands = Hands(d, run)
    # Near the end of the wave: a range the copy has not come to.
    hands.drag(0.80, 0.88, 0.22)
    run.wait(0.3)
    capture.skip()
    pressed = hands.key("grave")
    if run.wait(until=capture.sounded, limit=SOUND_LIMIT):
        r["sound"] = time.monotonic() - pressed
        run.wait(0.5)
        hands.key("space")
    else:
        r["sound"] = math.inf
    run.wait(1.0)
    hands.keys("F3", "F3", "F2", gap=1.0)
    last = time.monotonic()
    run.wait(until=lambda: run.copy_done(last, 3.0), limit=900)
    kept = run.kept_at
    # The keys' own answers count too where the copy was whole before them.
    end = max(kept or 0.0, last + 3.0)
    run.wait(max(0.0, end - time.monotonic()))
    run.wait(0.5, until=lambda: run.pinger.answered_since(end))
    r["gap"] = run.pinger.longest(painted, end)
    if kept is not None:
        r["kept"] = kept - run.start
    r["range"] = made_a_range(d, run, hands)
    return r


def save(d, run, file, size, capture):
    r = {}
    run.wait(until=lambda: run.painted is not None and run.window is not None)
    r["paint"] = run.painted - run.start
    hands = Hands(d, run)
    hands.drag(0.80, 0.88, 0.22)
    run.wait(0.3)
    # A drag taken as a click still gets its change: the box's OK fades from
    # the point to the end.
    r["range"] = made_a_range(d, run, hands, on_point="Return")
    if r["range"] is None:
        return r
    before = stamp(file)
    share = copy_share(run, size)
    clicked = hands.save()
    r["at"] = None if share is None else 100 * share
    bar = None
    looks = shown_bar = 0
    replaced = None
    next_look = clicked
    while True:
        run.wait(0.005)
        now = time.monotonic()
        if replaced is None:
            try:
                if stamp(file) != before:
                    replaced = now
            except OSError:
                pass
        if replaced is not None and run.pinger.answered_since(replaced):
            break
        if now >= next_look:
            next_look = now + 0.1
            looks += 1
            shown = boxes(d, run)
            waiting = [b for b in shown if b.strip() == WAIT_TITLE]
            if bar_shown(d, run) or waiting:
                shown_bar += 1
                if bar is None:
                    bar = now - clicked
            others = [b for b in shown if b.strip() != WAIT_TITLE]
            if others:
                r["error"] = f"the save showed a box titled {others}"
                return r
        if now - clicked > 600:
            r["error"] = "no save seen in 10 minutes"
            return r
    done = time.monotonic()
    r["sgap"] = run.pinger.longest(clicked, done)
    r["save"] = done - clicked
    r["bar"] = bar
    r["bar%"] = 100 * shown_bar / looks
    return r


def wave_header(frames):
    data = frames * FRAME
    return (b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * FRAME, FRAME, 16) + b"data" + struct.pack("<I", data))


class Recorder(threading.Thread):
    """Writes a WAVE file as a recorder does, in real time. 'mode' is how it
    appends and when it writes the header's sizes again, as recorders differ:
      tenth   a tenth of a second at a time, the header after every tenth append
      after   a twentieth at a time, the header right after each append
      late    the same, the header 10 ms after each append
      timer   a twentieth at a time, the header once a second on a timer of its
              own, whatever the appends are doing
      second  a second at a time, the header right after each append
    'prefill' bytes of samples go first, at once, so that a long recording
    need not be waited for in real time."""

    # appends a second, header after every k-th append (None: its own timer), delay
    MODES = {"tenth": (10, 10, 0.0), "after": (20, 1, 0.0), "late": (20, 1, 0.01),
             "timer": (20, None, 0.0), "second": (1, 1, 0.0)}

    def __init__(self, source, path, mode="tenth", prefill=0):
        super().__init__(daemon=True)
        self.source = source
        self.path = path
        self.mode = mode
        self.prefill = prefill
        self.stopping = threading.Event()
        self.frames = 0          # written
        self.told = 0            # in the header

    def header(self, fd):
        # pwrite: the timer's header and the appends share no file position.
        frames = self.frames
        os.pwrite(fd, wave_header(frames), 0)
        self.told = frames

    def run(self):
        rate, every, delay = self.MODES[self.mode]
        step = 44100 // rate
        fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
        os.fchmod(fd, 0o666)   # as the user files: anyone's to read and write
        timer = None
        try:
            with open(self.source, "rb") as src:
                def samples(frames):
                    data = src.read(frames * FRAME)
                    if len(data) < frames * FRAME:   # the source is shorter: from its start again
                        src.seek(44)
                        data += src.read(frames * FRAME - len(data))
                    return data
                src.seek(44)
                self.header(fd)
                end = 44
                while end - 44 < self.prefill:
                    data = samples(min(1 << 20, self.prefill - (end - 44)) // FRAME)
                    os.pwrite(fd, data, end)
                    end += len(data)
                    self.frames += len(data) // FRAME
                self.header(fd)
                if every is None:
                    def tick():
                        while not self.stopping.wait(1.0):
                            self.header(fd)
                    timer = threading.Thread(target=tick, daemon=True)
                    timer.start()
                start = time.monotonic()
                n = 0
                while not self.stopping.is_set():
                    data = samples(step)
                    os.pwrite(fd, data, end)
                    end += len(data)
                    self.frames += step
                    n += 1
                    if every is not None and n % every == 0:
                        if delay:
                            time.sleep(delay)
                        self.header(fd)
                    time.sleep(max(0.0, start + n / rate - time.monotonic()))
            if timer:
                timer.join()
            self.header(fd)
        finally:
            os.close(fd)


def record(d, run_program, data):
    """The open of a file still being recorded; returns the comparison's words."""
    path = os.path.join(data, "run", "take.wav")
    saved = os.path.join(data, "run", "take-saved.wav")
    for p in (path, saved):
        if os.path.exists(p):
            os.unlink(p)
    rec = Recorder(os.path.join(data, "src", HOUR), path)
    rec.start()
    try:
        while not os.path.exists(path) or os.path.getsize(path) <= 4 << 20:
            time.sleep(0.05)
        at_open = rec.told
        run = run_program([path])
        try:
            run.wait(until=lambda: run.painted is not None and run.window is not None)
            run.wait(2.0)
            hands = Hands(d, run)
            shown = boxes(d, run)
            for _ in shown:
                hands.key("Return")
                run.wait(0.5)
            hands.save_as()
            run.wait(until=lambda: bool(boxes(d, run)), limit=30)
            run.wait(0.5)
            subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
            subprocess.run(["xdotool", "type", "--delay", "5", saved], check=True)
            run.wait(0.3)
            hands.key("Return")
            run.wait(until=lambda: os.path.exists(saved), limit=120)
            run.wait(1.0)
        finally:
            run.stop()
    finally:
        rec.stopping.set()
        rec.join()
    if not os.path.exists(saved):
        return f"not saved (boxes: {shown})"
    frames = int(subprocess.run(["soxi", "-s", saved], capture_output=True, text=True).stdout or 0)
    got = subprocess.run(["sox", saved, "-t", "raw", "-"], capture_output=True).stdout
    want = subprocess.run(["sox", path, "-t", "raw", "-", "trim", "0", f"{frames}s"], capture_output=True).stdout
    words = ("equal" if got == want else "silent" if got.count(0) == len(got) else "differs")
    extra = f" ({shown[0]})" if shown else ""
    return f"{words}: {frames} frames saved, {at_open} in the header at the open{extra}"


class Disk:
    """The control group that stands for a slow disk, and the bindfs mount
    whose daemon reads through it."""

    def __init__(self, data):
        self.group = "/sys/fs/cgroup/blkio/zv_user_answers"
        os.makedirs(self.group, exist_ok=True)
        dev = os.stat(data).st_dev
        self.device = f"{os.major(dev)}:{os.minor(dev)}"
        self.mount = os.path.join(data, "fuse")
        os.makedirs(self.mount, exist_ok=True)
        subprocess.run(["sh", "-c", 'echo $$ > "$0/tasks" && exec "$@"', self.group, "bindfs",
                        os.path.join(data, "run"), self.mount], check=True)

    def limit(self, mb_per_s):
        with open(os.path.join(self.group, "blkio.throttle.read_bps_device"), "w") as f:
            f.write(f"{self.device} {int(mb_per_s * 1e6)}\n")

    def close(self):
        subprocess.run(["umount", self.mount])
        with open(os.path.join(self.group, "blkio.throttle.read_bps_device"), "w") as f:
            f.write(f"{self.device} 0\n")


def prepare(data, user):
    """The hour of noise, a folder that the other user may save in, and the user."""
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user],
                       check=True)
    for sub in ("src", "run"):
        os.makedirs(os.path.join(data, sub), exist_ok=True)
    os.chmod(data, 0o755)
    os.chmod(os.path.join(data, "run"), 0o777)
    src = os.path.join(data, "src", HOUR)
    if not os.path.exists(src):
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-t", "wav", src + ".part",
                        "synth", "3600", "pinknoise", "vol", "0.3"], check=True)
        os.replace(src + ".part", src)


def fresh_copy(data):
    """The file to open, as made (a save changes it, another user's save owns it)."""
    src = os.path.join(data, "src", HOUR)
    dst = os.path.join(data, "run", HOUR)
    try:
        s, t = os.stat(src), os.stat(dst)
        if (t.st_size, t.st_mtime_ns, t.st_uid, t.st_mode & 0o777) == (s.st_size, s.st_mtime_ns, 0, 0o666):
            return dst
    except FileNotFoundError:
        pass
    shutil.copy2(src, dst + ".part")
    # Writable by the other user, so that a save over it can be made.
    os.chmod(dst + ".part", 0o666)
    os.replace(dst + ".part", dst)
    return dst


def med(xs):
    xs = [x for x in xs if x is not None]
    if not xs:
        return "-"
    m = statistics.median(xs)
    return f"{m:.2f}" if m != math.inf else "never"


def count(xs):
    told = [x for x in xs if x is not None]
    return f"{sum(told)}/{len(told)}" if told else "-"


def main():
    ensure_display()
    a = argparse.ArgumentParser()
    a.add_argument("-n", type=int, default=3)
    a.add_argument("--rates", default="25,8")
    a.add_argument("--kinds", default="own,other,bindfs")
    a.add_argument("--steps", default="use,save,record")
    a.add_argument("--user", default="zvbench")
    a.add_argument("--data", default="/var/tmp/zv-user-answers")
    a.add_argument("programs")
    args = a.parse_args()
    # Stopped from outside, the mount and the limit are still taken away.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if os.geteuid() != 0:
        sys.exit("user_answers.py runs as root (control groups, dropped caches, another user, mounts)")
    programs = [os.path.abspath(p) for p in args.programs.split(",")]
    rates = [float(r) for r in args.rates.split(",")]
    kinds = args.kinds.split(",")
    steps = args.steps.split(",")
    prepare(args.data, args.user)
    size = os.path.getsize(os.path.join(args.data, "src", HOUR))
    load_before = open("/proc/loadavg").read().split()[:3]
    results = {}
    recordings = {p: [] for p in programs}
    d = display.Display()
    disk = Disk(args.data)
    work = tempfile.mkdtemp()
    os.chmod(work, 0o755)

    def run_program(program, file_args, user=None, cgroup=None, size=None):
        tmp = tempfile.mkdtemp(dir=work)
        home = tempfile.mkdtemp(dir=work)
        for f in (tmp, home):
            if user:
                shutil.chown(f, user)
        settings_without_guide(home, user)
        capture = os.path.join(tmp, "played.raw")
        return Run(d, program, file_args, tmp, home, user, cgroup, f"sim:capture={capture}", size), capture

    try:
        for rnd in range(args.n):
            for rate in rates:
                disk.limit(rate)
                for kind in kinds:
                    for program in programs:
                        for step in [s for s in ("use", "save") if s in steps]:
                            fresh_copy(args.data)
                            file = os.path.join(disk.mount if kind == "bindfs" else os.path.join(args.data, "run"),
                                                HOUR)
                            user = args.user if kind == "other" else None
                            drop_caches(True)
                            run, capture = run_program(program, [file], user, disk.group, size)
                            try:
                                r = (use if step == "use" else save)(d, run, file, size, Capture(capture))
                            except Exception as e:   # one launch that failed leaves the others
                                r = {"error": str(e)}
                            finally:
                                run.stop()
                            print(f"round {rnd + 1} {rate:g} MB/s {kind} {step} {program}: {r}", flush=True)
                            results.setdefault((program, kind, rate), []).append(r)
            if "record" in steps:
                for program in programs:
                    def start(file_args, program=program):
                        run, _ = run_program(program, file_args)
                        return run
                    try:
                        words = record(d, start, args.data)
                    except Exception as e:   # as above
                        words = f"failed: {e}"
                    print(f"round {rnd + 1} record {program}: {words}", flush=True)
                    recordings[program].append(words)
    finally:
        disk.close()
        shutil.rmtree(work, ignore_errors=True)
    load_after = open("/proc/loadavg").read().split()[:3]
    for program in programs:
        print(f"\n{program}   (median of {args.n}; s = seconds; cold cache)")
        print(f"{'file':<8} {'MB/s':>5} {'paint':>6} {'gap':>6} {'range':>6} {'sound':>6} {'kept':>6}"
              f" {'at %':>5} {'sgap':>6} {'save':>6} {'bar':>5} {'bar%':>5}")
        for (p, kind, rate), rs in results.items():
            if p != program:
                continue
            u = [r for r in rs if "gap" in r or "sound" in r]
            s = [r for r in rs if "sgap" in r]
            print(f"{kind:<8} {rate:5g} {med([r.get('paint') for r in rs]):>6} {med([r.get('gap') for r in u]):>6}"
                  f" {count([r.get('range') for r in rs]):>6} {med([r.get('sound') for r in u]):>6}"
                  f" {med([r.get('kept') for r in u]):>6} {med([r.get('at') for r in s]):>5}"
                  f" {med([r.get('sgap') for r in s]):>6} {med([r.get('save') for r in s]):>6}"
                  f" {med([r.get('bar') for r in s]):>5} {med([r.get('bar%') for r in s]):>5}")
            for r in rs:
                if "error" in r:
                    print(f"    failed: {r['error']}")
        for words in recordings[program]:
            print(f"recorded file: {words}")
    print(f"\nload average before {' '.join(load_before)}, after {' '.join(load_after)}")


if __name__ == "__main__":
    main()
