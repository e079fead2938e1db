#!/usr/bin/env python3
"""Reading benchmark: the five tables of a large pipe.mdb read and handed to a process that holds
them (bench-read-tables, through DatabaseReader and its reader process, as the window reads), against
mdb-export of the same five tables, side by side in one run.

    bench/reading.py BUILD_DIR [--rows 20000] [--runs 7]

The file is made here: the JIS パイプ table (data/jis) repeated to --rows rows, the other four
tables as they are, built with BUILD_DIR/bin/pipe-db. Reported, as medians over the runs:
  - wall time of bench-read-tables (process start to exit) against the five mdb-export runs;
  - peak resident memory of the holding process (its own VmHWM) and of the reader process
    (pipe-mdb-reader run by itself on the same tables, its wait4 rusage).
Build Release for it: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release."""
import argparse, csv, os, re, shutil, statistics, subprocess, sys, tempfile, time

TABLES = ["パイプ", "レジューサ", "エルボ", "同径チー", "異径チー"]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(cmd, **kw):
    """Wall time in seconds and peak RSS in MB of one command, which must succeed."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, **kw)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd[0]} failed with status {status}")
    return elapsed, usage.ru_maxrss / 1024.0


def make_database(build, work, rows):
    src = os.path.join(ROOT, "data", "jis")
    tables = os.path.join(work, "tables")
    os.makedirs(tables)
    for name in TABLES:
        shutil.copy(os.path.join(src, name + ".csv"), tables)
    with open(os.path.join(src, "パイプ.csv"), encoding="utf-8", newline="") as f:
        records = list(csv.reader(f))
    header, body = records[0], records[1:]
    with open(os.path.join(tables, "パイプ.csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(header)
        for i in range(rows):
            w.writerow(body[i % len(body)])
    db = os.path.join(work, "pipe.mdb")
    subprocess.run([os.path.join(build, "bin", "pipe-db"), "build", tables, "-o", db], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return db


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", type=int, default=20000)
    ap.add_argument("--runs", type=int, default=7)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    driver = os.path.join(build, "bin", "bench-read-tables")
    reader = os.path.join(build, "bin", "pipe-mdb-reader")
    export = shutil.which("mdb-export") or sys.exit("mdb-export not found (Debian package mdbtools)")

    with tempfile.TemporaryDirectory() as work:
        db = make_database(build, work, a.rows)
        size = os.path.getsize(db)
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def run_driver():
            out = os.path.join(work, "driver.out")
            with open(out, "w") as f:
                elapsed, _ = timed([driver, db], stdout=f)
            text = open(out).read()
            m = re.search(r"read_ms=(\d+) cells=(\d+) holder_kb=(\d+)", text) or sys.exit("driver said: " + text)
            return elapsed, int(m[1]) / 1000.0, int(m[2]), int(m[3]) / 1024.0

        def run_export():
            return sum(timed([export, db, t], **quiet)[0] for t in TABLES)

        def run_reader():
            return timed([reader, db] + TABLES, **quiet)[1]

        run_driver(), run_export(), run_reader()  # warm the caches
        driver_runs, export_runs, reader_rss = [], [], []
        for _ in range(a.runs):  # interleaved, so that a busy moment hits both alike
            driver_runs.append(run_driver())
            export_runs.append(run_export())
            reader_rss.append(run_reader())

    ours = statistics.median(r[0] for r in driver_runs) * 1000
    inside = statistics.median(r[1] for r in driver_runs) * 1000
    theirs = statistics.median(export_runs) * 1000
    holder = statistics.median(r[3] for r in driver_runs)
    child = statistics.median(reader_rss)
    print(f"file: {size / 1048576:.1f} MB, パイプ {a.rows} rows, {driver_runs[0][2]} cells in all; runs: {a.runs} (medians)")
    print(f"read and held (bench-read-tables): {ours:7.1f} ms  (start() to last table: {inside:.1f} ms)")
    print(f"mdb-export of the five tables    : {theirs:7.1f} ms")
    print(f"ratio {ours / theirs:.2f} x (target <= 1.00)")
    print(f"peak RSS: holder {holder:.1f} MB (target <= 60), reader process {child:.1f} MB (target <= 40)")


if __name__ == "__main__":
    main()
