#!/usr/bin/python3
"""What a user meets opening a file that another program is writing, or that
lies on a slow disk, through the real windows on X (a virtual display when
none is set). The program runs as another user (--user, made if missing), its
reads limited by a v1 blkio control group of its own (blkio.throttle.
read_bps_device); the files are root's, 0666, in a 0777 folder. As root.
Builds alternate within each round; each run prints a line, then a table.

  record   a recorder (user_answers.Recorder) writes a WAVE file as root, in
           each of --modes; once past --mb MB (one per rate) it is opened from
           the command line, then saved under another name with File > Save
           As. Every box shown is named (its title) and closed with Return.
           The saved frames are compared with the recording's first frames:
           "equal", else how many are silent and how many differ otherwise,
           and the first of each; with the frames the header told and the
           file held at the open.
  dialog   File > Open by the dialog, the name typed, Return; from the Return:
             gap    the longest unanswered ping until the wave is painted;
             paint  the time until the wave is on the screen (its colour in
                    the window's picture; see wave_shown);
             kept   the time until the copy is whole;
             gapall the longest unanswered ping until then.
           Cases: rec (a recording being made, timer mode, past --mb MB) and
           still (the still file, cold) at each rate.
  kept     the still file opened from the command line, warm (read once
           before) and cold: the time until the copy is whole and until the
           title names the file; sox reads the file in the same group, as the
           same user, in the same round.
  sigterm  the --big file opened, File > Save As over itself, SIGTERM one
           second after the " Please wait" window shows: the exit status (as
           runuser passes it on), the time to the end, the file's sha256
           before and after, whether the run folder is left.

Pictures of the screen (each box, each dialog step's paint, a run gone
wrong) are kept in DATA/shots.

Cold drops the file's own pages (POSIX_FADV_DONTNEED after a sync), not the
whole page cache: the program's libraries stay in memory as for a user, and
a bench running beside this one keeps its pages.

  bench/slow_opens.py [-n N] [--rates 1,8] [--mb 16,32] [--modes after,...]
                      [--user NAME] [--data DIR] STEP PROGRAM[,PROGRAM...]

Needs sox, xdotool, python3-xlib and xvfb (Debian's packages).
"""
import argparse
import array
import glob
import hashlib
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from open_answers import Run, as_user, ensure_display, key, names_file, open_by_dialog, settings_without_guide  # noqa: E402
from user_answers import FRAME, WAIT_TITLE, Hands, Recorder, boxes, copy_share  # noqa: E402
from Xlib import X, display  # noqa: E402

# One hour of 11.025 kHz 16-bit stereo (159 MB), and 30 minutes of 44.1 kHz
# (317 MB); the recorder's source: ten minutes of 44.1 kHz 16-bit stereo.
FILES = {"still.wav": (11025, 3600), "big.wav": (44100, 1800), "source.wav": (44100, 600)}


def evict(path):
    """Takes the file's pages out of memory (written back first)."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 22):
            pass


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 22):
            h.update(chunk)
    return h.hexdigest()[:16]


class Group:
    """A read-limited control group of this run's own."""

    def __init__(self, data):
        self.dir = f"/sys/fs/cgroup/blkio/zv_slow_opens_{os.getpid()}"
        os.makedirs(self.dir, exist_ok=True)
        dev = os.stat(data).st_dev
        self.device = f"{os.major(dev)}:{os.minor(dev)}"

    def limit(self, mb_per_s):
        with open(os.path.join(self.dir, "blkio.throttle.read_bps_device"), "w") as f:
            f.write(f"{self.device} {int(mb_per_s * 1e6)}\n")

    def close(self):
        self.limit(0)
        try:
            os.rmdir(self.dir)
        except OSError:
            pass


class Bench:
    def __init__(self, args):
        self.args = args
        self.data = args.data
        self.user = args.user
        self.d = display.Display()
        self.group = Group(self.data)
        self.work = os.path.join(self.data, "work")
        os.makedirs(self.work, exist_ok=True)
        os.chmod(self.work, 0o755)

    def run_program(self, program, file_args, size=None):
        tmp = tempfile.mkdtemp(dir=self.work)
        home = tempfile.mkdtemp(dir=self.work)
        for f in (tmp, home):
            shutil.chown(f, self.user)
        settings_without_guide(home, self.user)
        return Run(self.d, program, file_args, tmp, home, self.user, self.group.dir, "sim", size)

    def done_with(self, run):
        run.stop()
        for f in (run.tmp,):
            shutil.rmtree(f, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.data, "run", name)


class BoxWatch:
    """Names every box the program shows (but the dialogs asked for) and
    closes it with Return once the window behind it answers again."""

    def __init__(self, b, run, skip=()):
        self.b, self.run, self.skip = b, run, set(skip)
        self.seen = []

    def look(self):
        for t in boxes(self.b.d, self.run):
            if t.strip() == WAIT_TITLE.strip() or any(k in t for k in self.skip):
                continue
            self.seen.append(t)
            self.run.wait(1.0)
            shoot(self.b, self.run, "box")   # its text, for the report
            Hands(self.b.d, self.run).key("Return")
            self.run.wait(0.5)
        return False


def wave_shown(d, window):
    """The file's wave is on the screen: its trace's colour (yellow in the
    default scheme) on many rows of the first channel's band, at its left
    end; the empty document's flat line has it on one or two rows only.
    Boxes and dialogs stand in the middle (the open dialog's own icons are
    yellow too). The first-paint mark cannot tell: without a file on the
    command line it is given for the empty document."""
    g = window.get_geometry()
    width, height = g.width // 5, int(g.height * 0.14)
    try:
        data = window.get_image(0, int(g.height * 0.22), width, height, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:
        return False
    rows = 0
    for y in range(height):
        row = data[y * width * 4:(y + 1) * width * 4]
        if sum(1 for i in range(0, len(row) - 3, 8)   # every other pixel, BGRx
               if row[i + 2] > 180 and row[i + 1] > 180 and row[i] < 120) >= 3:
            rows += 1
    return rows >= 6


class Every:
    """True at most every 'seconds' (for costly looks inside a wait)."""

    def __init__(self, seconds):
        self.seconds, self.next = seconds, 0.0

    def __call__(self):
        now = time.monotonic()
        if now < self.next:
            return False
        self.next = now + self.seconds
        return True


# The save dialog's title (filecmds/FileSaveMod.cpp).
SAVE_TITLE = "Choose an audio file name to save"


def save_as(b, run, watch, target):
    """File > Save As, the name typed, Return. A box that comes meanwhile
    (a growing file's) can take the menu's keys: it is named and closed, and
    the menu tried again. Returns the time of the Return, or None."""
    hands = Hands(b.d, run)
    for _ in range(3):
        watch.look()
        hands.save_as()
        if run.wait(until=lambda: any(SAVE_TITLE in t for t in boxes(b.d, run)), limit=15):
            run.wait(0.5)
            subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
            subprocess.run(["xdotool", "type", "--delay", "5", target], check=True)
            run.wait(0.3)
            return hands.key("Return")
        shoot(b, run, "no-save-dialog")
    return None


def shoot(b, run, what):
    """A picture of the screen for a run that went wrong (PNG through ffmpeg)."""
    root = b.d.screen().root
    g = root.get_geometry()
    try:
        data = root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:
        return
    rgb = bytearray(len(data) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    out = os.path.join(b.data, "shots", f"{what}-{time.strftime('%H%M%S')}.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                    f"{g.width}x{g.height}", "-i", "-", out], input=bytes(rgb))


def frames_of(path):
    """The samples of a WAVE file as 32-bit stereo frames, through sox."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-"],
                         capture_output=True, check=True).stdout
    return array.array("I", raw[:len(raw) // FRAME * FRAME])


def compare(saved, recording):
    """'equal', or the counts and first places of silent and other frames."""
    got = frames_of(saved)
    with open(recording, "rb") as f:
        f.seek(44)
        want = array.array("I", f.read(len(got) * FRAME))
    short = len(got) - len(want)
    if got == want:
        return "equal", len(got)
    silent = other = 0
    first_silent = first_other = None
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            if g == 0:
                silent += 1
                first_silent = i if first_silent is None else first_silent
            else:
                other += 1
                first_other = i if first_other is None else first_other
    words = f"silent {silent} (from {first_silent}), differ {other} (from {first_other})"
    if short > 0:
        words += f", {short} past the recording's end"
    return words, len(got)


def record(b, program, mode, rate, mb):
    path, saved = b.path("take.wav"), b.path("take-saved.wav")
    for p in (path, saved):
        if os.path.exists(p):
            os.unlink(p)
    target = int(mb * 1e6)
    rec = Recorder(b.path("../src/source.wav"), path, mode, prefill=max(0, target - 3 * 176400) // FRAME * FRAME)
    rec.start()
    r = {}
    try:
        while not os.path.exists(path) or os.path.getsize(path) <= target:
            time.sleep(0.01)
        r["told"], r["held"] = rec.told, (os.path.getsize(path) - 44) // FRAME
        run = b.run_program(program, [path], size=os.path.getsize(path))
        try:
            watch = BoxWatch(b, run)
            run.wait(until=lambda: watch.look() or (run.painted is not None and run.window is not None))
            r["paint"] = run.painted - run.start
            run.wait(2.0, until=watch.look)
            watch.skip.add(SAVE_TITLE)
            pressed = save_as(b, run, watch, saved)
            if pressed is None:
                r["error"] = f"no save dialog; boxes {watch.seen}"
                return r
            last = [None, 0.0]

            def saved_whole():
                watch.look()
                if not os.path.exists(saved) or any(t.strip() == WAIT_TITLE.strip() for t in boxes(b.d, run)):
                    return False
                size = os.path.getsize(saved)
                if size != last[0]:
                    last[:] = [size, time.monotonic()]
                return time.monotonic() - last[1] > 1.0 and run.pinger.answered_since(last[1])
            r["saved"] = run.wait(until=saved_whole, limit=300)
            if not r["saved"]:
                shoot(b, run, "not-saved")
            r["save"] = time.monotonic() - pressed
            r["boxes"] = watch.seen
        finally:
            b.done_with(run)
    finally:
        rec.stopping.set()
        rec.join()
    if not os.path.exists(saved):
        r["words"] = "not saved"
        return r
    r["words"], r["frames"] = compare(saved, path)
    return r


def dialog(b, program, case, rate, mb):
    r = {}
    rec = None
    if case == "rec":
        path = b.path("take.wav")
        if os.path.exists(path):
            os.unlink(path)
        target = int(mb * 1e6)
        rec = Recorder(b.path("../src/source.wav"), path, "timer", prefill=max(0, target - 3 * 176400) // FRAME * FRAME)
        rec.start()
        while not os.path.exists(path) or os.path.getsize(path) <= target:
            time.sleep(0.01)
    else:
        path = b.path("still.wav")
    try:
        run = b.run_program(program, [])
        try:
            run.wait(until=lambda: run.window is not None)
            run.wait(1.5)   # settled: the empty document painted
            open_by_dialog(b.d, run.window, path)
            if case != "rec":
                evict(path)
            run.size = os.path.getsize(path)
            run.poll()
            watch = BoxWatch(b, run, skip=boxes(b.d, run))
            start = time.monotonic()
            key("Return")
            look = Every(0.05)
            named = []

            def note_title():
                watch.look()
                if not named and names_file(b.d, run.window, path):
                    named.append(time.monotonic())
                return False

            run.wait(until=lambda: note_title() or (look() and wave_shown(b.d, run.window)), limit=600)
            painted = time.monotonic()
            shoot(b, run, "painted")   # to check what was taken for the paint
            r["paint"] = painted - start
            r["gap"] = run.pinger.longest(start, painted)
            run.wait(until=lambda: note_title() or run.copy_done(painted, 3.0), limit=600)
            if named:
                r["title"] = named[0] - start
            end = time.monotonic()
            run.wait(0.5, until=lambda: run.pinger.answered_since(end))
            r["gapall"] = run.pinger.longest(start, end)
            if run.kept_at is not None:
                r["kept"] = run.kept_at - start
            r["boxes"] = watch.seen
        finally:
            b.done_with(run)
    finally:
        if rec:
            rec.stopping.set()
            rec.join()
    return r


def kept(b, program, case, rate, mb):
    path = b.path("still.wav")
    (warm if case == "warm" else evict)(path)
    size = os.path.getsize(path)
    run = b.run_program(program, [path], size=size)
    r = {}
    try:
        named = []
        watch = BoxWatch(b, run)

        def whole():
            watch.look()
            if not named and run.window is not None and names_file(b.d, run.window, path):
                named.append(time.monotonic())
            # A title or a paint that never comes is waited for 5 s past the copy.
            return run.kept_at is not None and (named and run.painted is not None or
                                                time.monotonic() - run.kept_at > 5)
        run.wait(until=whole, limit=600)
        if run.painted is not None:
            r["paint"] = run.painted - run.start
        if named:
            r["title"] = named[0] - run.start
        if run.kept_at is not None:
            r["kept"] = run.kept_at - run.start
        r["boxes"] = watch.seen
    finally:
        b.done_with(run)
    return r


def sox_reads(b, case):
    path = b.path("still.wav")
    (warm if case == "warm" else evict)(path)
    start = time.monotonic()
    subprocess.run(as_user(["sox", path, "-n"], dict(os.environ), b.user, b.group.dir), check=True)
    return time.monotonic() - start


def sigterm(b, program, case, rate, mb):
    path = b.path("big.wav")
    shutil.copyfile(b.path("../src/big.wav"), path)
    os.chmod(path, 0o666)
    evict(path)
    r = {"before": sha256(path)}
    there = set(os.listdir(os.path.dirname(path)))
    evict(path)
    run = b.run_program(program, [path], size=os.path.getsize(path))
    try:
        run.wait(until=lambda: run.painted is not None and run.window is not None)
        run.wait(1.0)
        watch = BoxWatch(b, run, skip=[SAVE_TITLE])
        if save_as(b, run, watch, path) is None:
            r["error"] = f"no save dialog; boxes {watch.seen}"
            return r
        if not run.wait(until=lambda: watch.look() or any(t.strip() == WAIT_TITLE.strip() for t in boxes(b.d, run)),
                        limit=120):
            r["error"] = f"no wait window; boxes {watch.seen}"
            return r
        r["boxes"] = watch.seen
        run.wait(1.0)
        share = copy_share(run, run.size)
        r["at"] = None if share is None else round(100 * share)
        r["had"] = len(glob.glob(os.path.join(run.tmp, "KvWe*", "kv*")))   # the run folder is there
        program_pid = run.pids[-1]
        sent = time.monotonic()
        os.kill(program_pid, signal.SIGTERM)
        while os.path.exists(f"/proc/{program_pid}") and time.monotonic() - sent < 120:
            try:
                with open(f"/proc/{program_pid}/stat") as f:
                    if f.read().split(") ")[1].startswith("Z"):
                        break
            except OSError:
                break
            time.sleep(0.005)
        r["end"] = time.monotonic() - sent
        try:
            run.proc.wait(120)
        except subprocess.TimeoutExpired:
            pass
        r["status"] = run.proc.returncode
        r["left"] = [os.path.relpath(p, run.tmp) for p in glob.glob(os.path.join(run.tmp, "KvWe*", "kv*"))]
    finally:
        if run.proc.poll() is None:
            run.stop()
        shutil.rmtree(run.tmp, ignore_errors=True)
    r["after"] = sha256(path)
    r["same"] = r["after"] == r["before"]
    others = sorted(set(os.listdir(os.path.dirname(path))) - there)
    if others:
        r["beside"] = others
    return r


def prepare(data, user):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user], check=True)
    for sub in ("src", "run"):
        os.makedirs(os.path.join(data, sub), exist_ok=True)
    os.chmod(data, 0o755)
    os.chmod(os.path.join(data, "run"), 0o777)
    for name, (hz, seconds) in FILES.items():
        src = os.path.join(data, "src", name)
        if not os.path.exists(src):
            subprocess.run(["sox", "-R", "-n", "-r", str(hz), "-c", "2", "-b", "16", "-t", "wav", src + ".part",
                            "synth", str(seconds), "pinknoise", "vol", "0.3"], check=True)
            os.replace(src + ".part", src)
    still = os.path.join(data, "run", "still.wav")
    if not os.path.exists(still):
        shutil.copyfile(os.path.join(data, "src", "still.wav"), still)
    os.chmod(still, 0o666)


def med(xs):
    xs = [x for x in xs if isinstance(x, (int, float))]
    return f"{statistics.median(xs):.2f}" if xs else "-"


def main():
    ensure_display()
    a = argparse.ArgumentParser()
    a.add_argument("-n", type=int, default=3)
    a.add_argument("--rates", default="1,8")
    a.add_argument("--mb", default="16,32", help="the recording's size at the open, one per rate")
    a.add_argument("--modes", default="after,late,timer,second")
    a.add_argument("--cases", help="dialog: rec,still; kept: warm,cold")
    a.add_argument("--user", default="zvbench")
    a.add_argument("--data", default="/var/tmp/zv-slow-opens")
    a.add_argument("step", choices=["record", "dialog", "kept", "sigterm"])
    a.add_argument("programs")
    args = a.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if os.geteuid() != 0:
        sys.exit("slow_opens.py runs as root (control groups, another user)")
    programs = [os.path.abspath(p) for p in args.programs.split(",")]
    rates = [float(r) for r in args.rates.split(",")]
    sizes = dict(zip(rates, [float(m) for m in args.mb.split(",")]))
    default_cases = {"record": args.modes, "dialog": "rec,still", "kept": "warm,cold", "sigterm": "save"}
    cases = (args.cases or default_cases[args.step]).split(",")
    step = globals()[args.step]
    prepare(args.data, args.user)
    b = Bench(args)
    load_before = open("/proc/loadavg").read().split()[:3]
    results = {}
    try:
        for rnd in range(args.n):
            for rate in rates:
                b.group.limit(rate)
                for case in cases:
                    if args.step == "dialog" and case == "rec" and rate != rates[0]:
                        continue   # a recording at the first rate only
                    for program in programs:
                        try:
                            r = step(b, program, case, rate, sizes.get(rate))
                        except Exception as e:   # one run that failed leaves the others
                            r = {"error": repr(e)}
                        r["load"] = open("/proc/loadavg").read().split()[0]
                        print(f"round {rnd + 1} {rate:g} MB/s {case} {program}: {r}", flush=True)
                        results.setdefault((case, rate, program), []).append(r)
                    if args.step == "kept":
                        s = sox_reads(b, case)
                        print(f"round {rnd + 1} {rate:g} MB/s {case} sox: {s:.2f}", flush=True)
                        results.setdefault((case, rate, "sox"), []).append({"kept": s})
    finally:
        b.group.close()
    load_after = open("/proc/loadavg").read().split()[:3]
    keys = {"record": ["words", "paint", "save"], "dialog": ["gap", "paint", "title", "kept", "gapall"],
            "kept": ["paint", "title", "kept"], "sigterm": ["status", "end", "same", "had", "left"]}[args.step]
    print(f"\n{'case':<8} {'MB/s':>5} {'program':<36} " + " ".join(f"{k:>8}" for k in keys) + "   (median; runs)")
    for (case, rate, program), rs in results.items():
        cells = []
        for k in keys:
            vals = [r.get(k) for r in rs]
            cells.append(med(vals) if any(isinstance(v, float) for v in vals) else
                         "-" if all(v is None for v in vals) else "/".join(str(v) for v in vals))
        print(f"{case:<8} {rate:5g} {program[-36:]:<36} " + " ".join(f"{c:>8}" for c in cells) + f"   {len(rs)}")
    print(f"\nload average before {' '.join(load_before)}, after {' '.join(load_after)}")


if __name__ == "__main__":
    main()
