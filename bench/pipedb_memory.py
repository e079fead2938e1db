#!/usr/bin/env python3
"""pipe-db memory benchmark: peak memory and wall time of `pipe-db build` and `pipe-db export` on a
pipe.mdb whose パイプ table has many rows, beside mdb-export of the same table, at each size asked.

    bench/pipedb_memory.py BUILD_DIR [--rows 100000,1000000]

For each size, the JIS パイプ table (data/jis) is repeated to that many rows with ascending Ａ and
the other four tables are taken as they are; then, once each:
  - pipe-db build of the CSV folder (-q);
  - pipe-db export of the file it built (-q); its parts are read by pipe-mdb-reader children;
  - mdb-export of the パイプ table of that file.
Peak memory is wait4's ru_maxrss: the largest of the process and the children it waited for, so
for export it covers the reader processes too. Build Release for it:
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release."""
import argparse, csv, os, shutil, subprocess, sys, tempfile, time

TABLES = ["パイプ", "レジューサ", "エルボ", "同径チー", "異径チー"]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def measured(cmd):
    """Wall time in seconds and peak RSS in MB of one command, which must succeed."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(cmd)} failed with status {status}")
    return elapsed, usage.ru_maxrss / 1024.0


def make_folder(work, rows):
    src = os.path.join(ROOT, "data", "jis")
    folder = os.path.join(work, "tables")
    os.makedirs(folder)
    for name in TABLES[1:]:
        shutil.copy(os.path.join(src, name + ".csv"), folder)
    with open(os.path.join(src, "パイプ.csv"), encoding="utf-8", newline="") as f:
        records = list(csv.reader(f))
    header, body = records[0], records[1:]
    with open(os.path.join(folder, "パイプ.csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        for i in range(rows):
            row = list(body[i % len(body)])
            row[0] = str(1000 + i)
            w.writerow(row)
    return folder


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", default="100000,1000000")
    a = ap.parse_args()
    pipe_db = os.path.join(os.path.abspath(a.build), "bin", "pipe-db")
    mdb_export = shutil.which("mdb-export") or sys.exit("mdb-export not found (Debian package mdbtools)")
    print(f"{'rows':>9} {'file MB':>8} | {'build s':>8} {'MB':>7} | {'export s':>8} {'MB':>7} | {'mdb-export s':>12} {'MB':>7}")
    for rows in (int(r) for r in a.rows.split(",")):
        with tempfile.TemporaryDirectory() as work:
            folder = make_folder(work, rows)
            db = os.path.join(work, "pipe.mdb")
            build_s, build_mb = measured([pipe_db, "build", folder, "-o", db, "-q"])
            export_s, export_mb = measured([pipe_db, "export", db, "-o", os.path.join(work, "out"), "-q"])
            theirs_s, theirs_mb = measured([mdb_export, db, "パイプ"])
            size = os.path.getsize(db) / 1e6
            print(f"{rows:>9} {size:>8.1f} | {build_s:>8.2f} {build_mb:>7.1f} | {export_s:>8.2f} {export_mb:>7.1f} |"
                  f" {theirs_s:>12.2f} {theirs_mb:>7.1f}", flush=True)


if __name__ == "__main__":
    main()
