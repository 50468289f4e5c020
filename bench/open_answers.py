#!/usr/bin/python3
"""Opening a file as the user meets it: the real program is launched with the
file on its command line, on an X display (a virtual one when none is set),
and three things are taken for each launch:
  paint   the time from the launch to the first painted picture of the file's
          wave (the program reports it: ZENTAVO_FIRST_PAINT_MARK);
  gap     the longest the main window left the window system unanswered, from
          the launch until the file is kept as opened (or 2 s after the paint):
          one _NET_WM_PING is always outstanding, the next sent as soon as the
          last is answered, as a window manager does to tell a window that
          hangs, and each counts from the moment it was sent; the first from
          the launch, since a window not yet shown answers nothing either;
  kept    the time from the launch until a copy of the file is whole in the
          run folder (a copy gets its name there once whole; none for a file
          that needs no copy).
Programs and files alternate round by round; the median of each is printed.
With --cold the page cache is dropped before each launch (as root).

With --dialog the program starts with no file and the file is opened as a
user opens it: File > Open, its name typed, Return. Then "paint" counts from
the Return until the window answers a ping sent after its title names the
file, and the gap and the copy are timed from the Return too (the ping
outstanding then counts from its sending). With --sox each round also times
sox reading the whole file (sox FILE -n), as the same user, in the same
control group: the same job without a window.

  bench/open_answers.py [-n N] [--cold] [--as USER] [--cgroup DIR] [--dialog] [--sox]
                        PROGRAM[,PROGRAM...] FILE [FILE...]

--cgroup runs the program in that (v1 blkio) control group, whose limits stand
for a slow disk.

Needs python3-xlib (Debian's python3-xlib).
"""
import argparse
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol


def ensure_display():
    """Runs this script again on a virtual display when none is set."""
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -ac -noreset", sys.executable] +
                  sys.argv)


class Pinger:
    """Keeps one _NET_WM_PING outstanding to a window and notes each one's
    (sent, answered) times. Until the window is attached, the ping counts as
    sent at 'since' (the launch or a key press): a window not shown yet does
    not answer either."""

    def __init__(self, d, since):
        self.d = d
        self.window = None
        self.serial = 0
        self.sent_at = since
        self.spans = []
        self.protocols = d.intern_atom("WM_PROTOCOLS")
        self.ping = d.intern_atom("_NET_WM_PING")
        # The answer goes to the root window, to those that watch its children.
        d.screen().root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)

    def attach(self, window):
        self.window = window
        self._send(self.sent_at)

    def _send(self, at):
        self.serial += 1
        ev = protocol.event.ClientMessage(window=self.window, client_type=self.protocols,
                                          data=(32, [self.ping, self.serial, self.window.id, 0, 0]))
        self.window.send_event(ev, event_mask=0)
        self.d.flush()
        self.sent_at = at

    def poll(self):
        """Takes the answers that came; the next ping goes at once. Returns
        the time of the last answer, if one came."""
        answered = None
        while self.d.pending_events():
            e = self.d.next_event()
            if (self.window is not None and e.type == X.ClientMessage and e.client_type == self.protocols
                    and e.data[1][0] == self.ping and e.data[1][1] == self.serial):
                answered = time.monotonic()
                self.spans.append((self.sent_at, answered))
                self._send(time.monotonic())
        return answered

    def longest(self, begin, end=None):
        """The longest a ping waited that was still unanswered after 'begin',
        counted from its sending, up to 'end' (default now)."""
        end = time.monotonic() if end is None else end
        waits = [min(b, end) - a for a, b in self.spans if b > begin and a < end]
        if self.sent_at < end:
            waits.append(end - self.sent_at)
        return max(waits, default=0.0)

    def answered_since(self, t):
        """A ping sent at or after t was answered."""
        return any(a >= t for a, _ in self.spans)


def find_window(d, pid):
    """The program's top-level window that answers pings, or None."""
    pid_atom = d.intern_atom("_NET_WM_PID")
    protocols = d.intern_atom("WM_PROTOCOLS")
    ping = d.intern_atom("_NET_WM_PING")
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            p = w.get_full_property(pid_atom, X.AnyPropertyType)
            if p and p.value and p.value[0] == pid:
                prot = w.get_full_property(protocols, X.AnyPropertyType)
                if prot and ping in prot.value and w.get_attributes().map_state == X.IsViewable:
                    return w
            stack.extend(w.query_tree().children)
        except Exception:
            pass
    return None


def run_folder_sizes(tmp):
    """The sizes of the run folder's files (one may go while they are looked at)."""
    for f in glob.glob(os.path.join(tmp, "KvWe*", "kv*", "*")):
        try:
            if os.path.isfile(f):
                yield os.path.getsize(f)
        except OSError:
            pass


def copies(pids, tmp):
    """The copies under way: the unnamed files of the run folder that one of the
    processes holds open, as paths that open them."""
    for p in pids:
        for fd in glob.glob(f"/proc/{p}/fd/*"):
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            if target.startswith(tmp) and target.endswith("(deleted)"):
                yield fd


def drop_caches(cold):
    if cold:
        subprocess.run(["sync"])
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")


def as_user(cmd, env, user, cgroup):
    if user:
        cmd = ["runuser", "-u", user, "--", "env"] + [f"{k}={v}" for k, v in env.items()
                                                      if k.startswith(("ZENTAVO", "QT_", "TMPDIR", "DISPLAY", "XAUTHORITY"))] + cmd
    if cgroup:
        cmd = ["sh", "-c", 'echo $$ > "$0/tasks" && exec "$@"', cgroup] + cmd
    return cmd


def sox_reads(file, user, cold, cgroup):
    """Seconds sox takes to read and decode the whole file."""
    drop_caches(cold)
    start = time.monotonic()
    subprocess.run(as_user(["sox", file, "-n"], dict(os.environ), user, cgroup), check=True)
    return time.monotonic() - start


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), check=True)


def names_file(d, window, file):
    name = d.intern_atom("_NET_WM_NAME")
    try:
        p = window.get_full_property(name, X.AnyPropertyType)
        title = p.value.decode(errors="replace") if p and isinstance(p.value, bytes) else str(window.get_wm_name())
    except Exception:
        return False
    return os.path.basename(file) in title


def open_by_dialog(d, window, file):
    """File > Open, the file's name typed; returns once Return is pressed."""
    pos = window.translate_coords(d.screen().root, 0, 0)
    x0, y0 = -pos.x, -pos.y
    # The menu bar's first entry (File), then its second line (Open).
    subprocess.run(["xdotool", "mousemove", str(x0 + 20), str(y0 + 8), "click", "1"], check=True)
    time.sleep(0.5)
    subprocess.run(["xdotool", "mousemove", str(x0 + 50), str(y0 + 51), "click", "1"], check=True)
    time.sleep(1.5)
    subprocess.run(["xdotool", "type", "--delay", "5", file], check=True)
    time.sleep(0.5)


def settings_without_guide(home, user):
    """A settings file that keeps the new user's guide (it would hold the menus) away."""
    ini = os.path.join(home, "Zentavo.ini")
    with open(ini, "w") as f:
        f.write("[General]\r\nShowNewUserGuide=0\r\n")
    if user:
        shutil.chown(ini, user)


class Run:
    """One launch of the program, pinged from its start on."""

    def __init__(self, d, program, args, tmp, home, user=None, cgroup=None, audio="sim", size=None):
        self.d = d
        self.tmp = tmp
        self.size = size   # of the file whose copy is watched for
        env = dict(os.environ, ZENTAVO_FIRST_PAINT_MARK="1", ZENTAVO_AUDIO=audio, QT_QPA_PLATFORM="xcb",
                   ZENTAVO_HOME=home, TMPDIR=tmp)
        self.out = tempfile.TemporaryFile()
        self.start = time.monotonic()
        self.start_real = time.time_ns()
        self.proc = subprocess.Popen(as_user([program] + args, env, user, cgroup), env=env, stdout=self.out,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.pids = [self.proc.pid]
        self.window = None
        self.pinger = Pinger(d, self.start)
        self.painted = None
        self.kept_at = None
        self.next_look = 0.0

    def poll(self):
        """Finds the window once it is shown, takes the answers to pings, the
        first paint and the moment the copy is whole; call it every few
        milliseconds."""
        if self.window is None:
            # runuser's child is the program: its pid is the one the window names.
            self.pids[:] = [self.proc.pid] + [int(p) for p in subprocess.run(
                ["pgrep", "-P", str(self.proc.pid)], capture_output=True, text=True).stdout.split()]
            for p in self.pids:
                self.window = find_window(self.d, p)
                if self.window:
                    self.pinger.attach(self.window)
                    break
        self.pinger.poll()
        if self.painted is None:
            self.out.seek(0)
            for line in self.out.read().decode(errors="replace").splitlines():
                if line.startswith("first-paint "):
                    self.painted = self.start + (int(line.split()[1]) - self.start_real) / 1e9
        if time.monotonic() >= self.next_look:
            self.next_look = time.monotonic() + 0.02
            self.look_for_copy()

    def wait(self, seconds=None, until=None, limit=300.0):
        """Polls for 'seconds', or until 'until()' holds (at most 'limit' s);
        returns whether 'until' held."""
        end = time.monotonic() + (seconds if seconds is not None else limit)
        while time.monotonic() < end:
            self.poll()
            if until is not None and until():
                return True
            if self.proc.poll() is not None:
                raise RuntimeError(f"the program ended (status {self.proc.returncode})")
            time.sleep(0.002)
        return until is None

    def copying(self):
        return any(copies(self.pids, self.tmp))

    def look_for_copy(self):
        """Notes when the copy of the file is whole in the run folder."""
        if self.size and self.kept_at is None and any(n >= self.size * 0.99 for n in run_folder_sizes(self.tmp)):
            self.kept_at = time.monotonic()

    def copy_done(self, since, quiet):
        """The copy is whole, or none is under way 'quiet' seconds after 'since'."""
        if self.kept_at is None and time.monotonic() - since > quiet and not self.copying():
            self.look_for_copy()   # it may have been named since the last look
            return True
        return self.kept_at is not None

    def stop(self):
        os.killpg(self.proc.pid, signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        while self.d.pending_events():
            self.d.next_event()


def launch(d, program, file, tmp, home, user, cold, cgroup=None, dialog=False):
    size = os.path.getsize(file)
    if dialog:
        settings_without_guide(home, user)
    else:
        drop_caches(cold)
    run = Run(d, program, [] if dialog else [file], tmp, home, user, cgroup, size=size)
    start = run.start
    kept = None
    try:
        if dialog:
            run.wait(until=lambda: run.window is not None)
            # Settled first (the empty document painted), then the user's part.
            run.wait(1.5)
            open_by_dialog(d, run.window, file)
            drop_caches(cold)
            run.poll()
            start = time.monotonic()
            key("Return")
            run.wait(until=lambda: names_file(d, run.window, file))
            named_at = time.monotonic()
            run.wait(until=lambda: run.pinger.answered_since(named_at))
            paint = time.monotonic() - start
        else:
            run.wait(until=lambda: run.painted is not None)
            paint = run.painted - start
        run.wait(until=lambda: run.copy_done(start + paint, 2.0))
        if run.kept_at is not None:
            kept = run.kept_at - start
        end = time.monotonic()
        # An answer still outstanding is waited for a moment, so a freeze at the end counts.
        run.wait(0.5, until=lambda: run.pinger.answered_since(end))
        gap = run.pinger.longest(start)
    finally:
        run.stop()
    return paint, gap, kept


def main():
    ensure_display()
    a = argparse.ArgumentParser()
    a.add_argument("-n", type=int, default=5)
    a.add_argument("--cold", action="store_true")
    a.add_argument("--as", dest="user")
    a.add_argument("--cgroup")
    a.add_argument("--dialog", action="store_true")
    a.add_argument("--sox", action="store_true")
    a.add_argument("programs")
    a.add_argument("files", nargs="+")
    args = a.parse_args()
    programs = args.programs.split(",")
    results = {(p, f): [] for p in programs for f in args.files}
    sox = {f: [] for f in args.files}
    work = tempfile.mkdtemp()
    os.chmod(work, 0o777)
    d = display.Display()
    try:
        for _ in range(args.n + 1):
            for f in args.files:
                for p in programs:
                    tmp = tempfile.mkdtemp(dir=work)
                    home = tempfile.mkdtemp(dir=work)
                    if args.user:
                        shutil.chown(tmp, args.user)
                        shutil.chown(home, args.user)
                    results[(p, f)].append(launch(d, p, f, tmp, home, args.user, args.cold, args.cgroup, args.dialog))
                    shutil.rmtree(tmp, ignore_errors=True)
                    shutil.rmtree(home, ignore_errors=True)
                if args.sox:
                    sox[f].append(sox_reads(f, args.user, args.cold, args.cgroup))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{'program':<28} {'file':<28} {'paint s':>8} {'gap s':>7} {'kept s':>7}  (median of {args.n}"
          f"{', cold' if args.cold else ', warm'})")
    for (p, f), runs in results.items():
        runs = runs[1:]   # the first launch of each only makes the settings file
        med = lambda xs: statistics.median(xs) if xs else float("nan")
        paint = med([r[0] for r in runs if r[0] is not None])
        gap = med([r[1] for r in runs])
        kept = [r[2] for r in runs if r[2] is not None]
        print(f"{p[-28:]:<28} {f[-28:]:<28} {paint:8.2f} {gap:7.2f} "
              f"{(f'{med(kept):7.2f}' if kept else '      -')}")
    for f, runs in sox.items():
        if runs[1:]:
            print(f"{'sox FILE -n':<28} {f[-28:]:<28} {statistics.median(runs[1:]):8.2f}")


if __name__ == "__main__":
    main()
