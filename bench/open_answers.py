#!/usr/bin/python3
"""Opening a file as the user meets it: the real program is launched with the
file on its command line, on an X display (a virtual one when none is set),
and three things are taken for each launch:
  paint   the time from the launch to the first painted picture of the file's
          wave (the program reports it: ZENTAVO_FIRST_PAINT_MARK);
  gap     the longest the main window left the window system unanswered, from
          its first answer until the file is kept as opened (or 2 s after the
          paint): a _NET_WM_PING is sent whenever the last one was answered, as
          a window manager does to tell a window that hangs;
  kept    the time from the launch until a copy of the file is whole in the
          run folder (a copy gets its name there once whole; none for a file
          that needs no copy).
Programs and files alternate round by round; the median of each is printed.
With --cold the page cache is dropped before each launch (as root).

With --dialog the program starts with no file and the file is opened as a
user opens it: File > Open, its name typed, Return. Then "paint" counts from
the Return until the window answers a ping sent after its title names the
file, and the gap and the copy are timed from the Return too. With --sox each
round also times sox reading the whole file (sox FILE -n), as the same user,
in the same control group: the same job without a window.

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

if not os.environ.get("DISPLAY"):
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -ac -noreset", sys.executable] + sys.argv)

from Xlib import X, display, protocol  # noqa: E402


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


def copying(pids, tmp):
    """A copy is under way: one of the processes has an unnamed file of the run folder open."""
    for p in pids:
        for fd in glob.glob(f"/proc/{p}/fd/*"):
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            if target.startswith(tmp) and target.endswith("(deleted)"):
                return True
    return False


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


def launch(d, program, file, tmp, home, user, cold, cgroup=None, dialog=False):
    size = os.path.getsize(file)
    env = dict(os.environ, ZENTAVO_FIRST_PAINT_MARK="1", ZENTAVO_AUDIO="sim", QT_QPA_PLATFORM="xcb",
               ZENTAVO_HOME=home, TMPDIR=tmp)
    cmd = as_user([program] + ([] if dialog else [file]), env, user, cgroup)
    if dialog:
        # The new user's guide would hold the menus.
        ini = os.path.join(home, "Zentavo.ini")
        with open(ini, "w") as f:
            f.write("[General]\r\nShowNewUserGuide=0\r\n")
        if user:
            shutil.chown(ini, user)
    if not dialog:
        drop_caches(cold)
    out = tempfile.TemporaryFile()
    start = time.monotonic()
    start_real = time.time_ns()
    proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.DEVNULL, start_new_session=True)
    pid = proc.pid
    root = d.screen().root
    root.change_attributes(event_mask=X.StructureNotifyMask)
    protocols = d.intern_atom("WM_PROTOCOLS")
    ping_atom = d.intern_atom("_NET_WM_PING")
    window = None
    pids = [pid]
    paint = kept = None
    gap = 0.0
    sent_at = None
    named_at = None
    serial = 0
    deadline = start + 300
    while time.monotonic() < deadline:
        now = time.monotonic()
        if window is None:
            # runuser's child is the program: its pid is the one the window names.
            pids[:] = [pid] + [int(p) for p in subprocess.run(["pgrep", "-P", str(pid)], capture_output=True,
                                                              text=True).stdout.split()]
            for p in pids:
                window = find_window(d, p)
                if window:
                    break
            if window is None:
                time.sleep(0.005)
                continue
            if dialog:
                # Settled first (the empty document painted), then the user's part.
                time.sleep(1.5)
                open_by_dialog(d, window, file)
                drop_caches(cold)
                while d.pending_events():
                    d.next_event()
                key("Return")
                start = time.monotonic()
                deadline = start + 300
                sent_at = None
                gap = 0.0
        if sent_at is None:
            serial += 1
            ev = protocol.event.ClientMessage(window=window, client_type=protocols,
                                              data=(32, [ping_atom, serial, window.id, 0, 0]))
            window.send_event(ev, event_mask=0)
            d.flush()
            sent_at = time.monotonic()
        while d.pending_events():
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == protocols and e.data[1][1] == serial:
                gap = max(gap, time.monotonic() - sent_at)
                if dialog and paint is None and named_at is not None and sent_at >= named_at:
                    paint = time.monotonic() - start
                sent_at = None
        if sent_at is not None:
            gap = max(gap, time.monotonic() - sent_at)
        if dialog and named_at is None and names_file(d, window, file):
            named_at = time.monotonic()
        if paint is None and not dialog:
            out.seek(0)
            for line in out.read().decode(errors="replace").splitlines():
                if line.startswith("first-paint "):
                    paint = (int(line.split()[1]) - start_real) / 1e9
        if kept is None and any(n >= size * 0.99 for n in run_folder_sizes(tmp)):
            kept = time.monotonic() - start
        if paint is not None and (kept is not None or (time.monotonic() - start > paint + 2.0 and
                                                       not copying(pids, tmp))):
            if sent_at is None or time.monotonic() - sent_at > 0.5:
                break
        time.sleep(0.002)
    os.killpg(pid, signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(pid, signal.SIGKILL)
        proc.wait()
    while d.pending_events():
        d.next_event()
    return paint, gap, kept


def main():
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
