#!/usr/bin/env python3
"""Start-up time to the first painted frame, and peak memory, of the program against a bare Qt
window, as the median of repeated runs.

    bench/startup.py BUILD_DIR [--runs N] [--db PATH]

Runs under the current DISPLAY (e.g. Xvfb) or, without one, the offscreen platform. Peak memory
is the larger of the window process's and its reader child's resident sets (wait4's rusage
covers both)."""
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
        results = {}
        for name in ("bench-bare-window", "bench-first-frame"):
            run([os.path.join(bindir, name)], work, env)  # warm the caches
        for name in ("bench-bare-window", "bench-first-frame"):
            samples = [run([os.path.join(bindir, name)], work, env) for _ in range(a.runs)]
            results[name] = (statistics.median(s[0] for s in samples) * 1000, statistics.median(s[1] for s in samples))
    bare, prog = results["bench-bare-window"], results["bench-first-frame"]
    print(f"platform: {'xcb ' + env['DISPLAY'] if env.get('DISPLAY') else 'offscreen'}, runs: {a.runs}")
    print(f"bare window : {bare[0]:7.1f} ms  {bare[1]:6.1f} MB peak RSS")
    print(f"pipe handbook: {prog[0]:7.1f} ms  {prog[1]:6.1f} MB peak RSS")
    print(f"ratio {prog[0] / bare[0]:.2f} x (target <= 1.30), memory +{prog[1] - bare[1]:.1f} MB (target <= 15)")

if __name__ == "__main__":
    main()
