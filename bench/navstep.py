#!/usr/bin/env python3
"""Time and instructions per navigator step (next/previous with every cell repainted), on the
pipe page of the window, offscreen.

    bench/navstep.py BUILD_DIR [--db PATH] [--steps N]

Runs bench-nav-step once for the times and once under callgrind, counting only the stepping
loop, for the instructions per step."""
import argparse, os, re, shutil, subprocess, sys, tempfile

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--db", default=None)
    ap.add_argument("--steps", type=int, default=2000)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    program = os.path.join(build, "bin", "bench-nav-step")
    db = os.path.abspath(a.db or os.path.join(build, "pipe.mdb"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        shutil.copy(db, os.path.join(home, "pipe.mdb"))
        out = subprocess.run([program, str(a.steps)], cwd=home, env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit(out.stderr)
        print(out.stdout, end="")
        steps = 200
        cg = os.path.join(home, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*runSteps(*",
                              f"--callgrind-out-file={cg}", program, str(steps)],
                             cwd=home, env=env, capture_output=True, text=True)
        m = re.search(r"Collected : (\d+)", run.stderr)
        if run.returncode != 0 or not m:
            sys.exit(run.stderr[-2000:])
        print(f"instructions per click step (callgrind, {steps} steps): {int(m.group(1)) / steps:,.0f}")

if __name__ == "__main__":
    main()
