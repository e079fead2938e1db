#!/usr/bin/env python3
"""Start-up of the program against a bare Qt window, as medians of repeated runs taken in turn:
the time to the first painted frame (whatever it shows: the reader may still be busy), the time to
the first frame with every table read and every cell filled, and the peak memory.

    bench/startup.py BUILD_DIR [--runs N] [--db PATH]

Runs under the current DISPLAY (e.g. Xvfb) or, without one, the offscreen platform. Peak memory
is the window process's own (wait4's rusage; a reader child that is still running when the window
quits is not counted)."""
import argparse, os, statistics, subprocess, sys, tempfile, time, shutil

def run(cmd, cwd, env):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd[0]} failed with status {status}")
    return elapsed, usage.ru_maxrss / 1024.0  # MB

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=21)
    ap.add_argument("--db", default=None)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    bindir = os.path.join(build, "bin")
    db = os.path.abspath(a.db or os.path.join(build, "pipe.mdb"))
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        env["QT_QPA_PLATFORM"] = "offscreen"
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        work = os.path.join(home, "work")
        os.makedirs(work)
        shutil.copy(db, os.path.join(work, "pipe.mdb"))
        programs = {
            "bare window": [os.path.join(bindir, "bench-bare-window")],
            "first frame": [os.path.join(bindir, "bench-first-frame")],
            "filled frame": [os.path.join(bindir, "bench-first-frame"), "--filled"],
        }
        for cmd in programs.values():
            run(cmd, work, env)  # warm the caches
        samples = {name: [] for name in programs}
        for _ in range(a.runs):
            for name, cmd in programs.items():
                samples[name].append(run(cmd, work, env))
        results = {name: (statistics.median(s[0] for s in got) * 1000, statistics.median(s[1] for s in got))
                   for name, got in samples.items()}
    bare = results["bare window"]
    print(f"platform: {'xcb ' + env['DISPLAY'] if env.get('DISPLAY') else 'offscreen'}, runs: {a.runs}, database: {db}")
    for name, (ms, mb) in results.items():
        ratio = "" if name == "bare window" else f"  {ms / bare[0]:.2f} x the bare window, memory +{mb - bare[1]:.1f} MB"
        print(f"{name:13s}: {ms:7.1f} ms  {mb:6.1f} MB peak RSS{ratio}")
    print("targets: both ratios <= 1.30, memory <= +10 MB")

if __name__ == "__main__":
    main()
