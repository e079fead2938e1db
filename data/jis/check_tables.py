#!/usr/bin/env python3
"""Consistency check of the JIS tables in this folder (catches transcription slips; it cannot
tell whether a value is the JIS one).

パイプ.csv, for every row and pipe kind:
  - Da = D - 2t;
  - w = k*t*(D-t) at 3 significant figures, k = 0.02466 for carbon steel and 0.02491 for
    SUS304TP (JIS G 3459), half to even as the tables round;
  - a kind's Da, t and w are filled together or not at all, rows ascend by nominal size;
  - every filled cell has the same value in sources/パイプ_provenance.csv.
Fitting tables, against each other and against パイプ.csv:
  - every Ｄ/Ｄ１/Ｄ２ equals the pipe OD of its nominal size, Ｂ matches Ａ;
  - rows ascending by the large size, smaller size descending within it;
  - centre-to-end and end-to-end values are whole sixteenths of an inch (x25.4/16, to 0.1 mm);
  - elbow: Ｈ = ＦＬ*tan(22.5 deg) to 0.1, Ｐ = 2*ＦＬ, ＦＳ < ＦＬ;
  - equal tee Ｃ = Ｍ; reducing tee Ｃ = equal-tee Ｃ of the run size, Ｍ <= Ｃ;
  - reducer Ｈ depends on the large size only.

Usage: check_tables.py [FOLDER]      check FOLDER (default: this file's folder)
       check_tables.py --self-test   check that slips planted in a copy are all reported
Exit status 0 when consistent."""
import csv
import math
import os
import shutil
import sys
import tempfile
from decimal import Decimal as Dd, ROUND_HALF_EVEN, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))


def read(folder, name):
    with open(os.path.join(folder, name), encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def sig3(x):
    return x.quantize(Dd(1).scaleb(x.adjusted() - 2), rounding=ROUND_HALF_EVEN)


def check_pipe(folder, probs):
    rows = read(folder, 'パイプ.csv')
    kinds = sorted({k[:-3] for k in rows[0] if k.endswith('_Da')})
    checked, prev = 0, -1
    filled = {}
    for r in rows:
        a, d = int(r['Ａ']), Dd(r['Ｄ'])
        if a <= prev:
            probs.append(f'パイプ {a}A: rows not ascending')
        prev = a
        for k in kinds:
            da, t, w = r[k + '_Da'], r[k + '_t'], r[k + '_w']
            for col, v in ((k + '_Da', da), (k + '_t', t), (k + '_w', w)):
                if v:
                    filled[(r['Ａ'], col)] = v
            if not (da or t or w):
                continue
            if not (da and t and w):
                probs.append(f'パイプ {a}A {k}: partly filled ({da!r}, {t!r}, {w!r})')
                continue
            checked += 1
            t = Dd(t)
            if d - 2 * t != Dd(da):
                probs.append(f'パイプ {a}A {k}: Da {da} != D-2t {d - 2 * t}')
            kf = Dd('0.02491') if k.startswith('SUS') else Dd('0.02466')
            want = sig3(kf * t * (d - t))
            if want != Dd(w):
                probs.append(f'パイプ {a}A {k}: w {w} != {kf}*t*(D-t) -> {want}')

    prov = {}
    for p in read(os.path.join(folder, 'sources'), 'パイプ_provenance.csv'):
        prov[(p['Ａ'], p['column'])] = p['value']
    for key, v in filled.items():
        if key not in prov:
            probs.append(f'パイプ {key[0]}A {key[1]}: {v} has no provenance line')
        elif prov[key] != v:
            probs.append(f'パイプ {key[0]}A {key[1]}: {v} but provenance says {prov[key]}')
    for key in prov.keys() - filled.keys():
        probs.append(f'provenance {key[0]}A {key[1]}: no such filled cell in パイプ.csv')
    return f'{len(rows)} pipe rows, {checked} (Da,t,w) triples'


def check_fittings(folder, probs):
    pipe = {r['Ａ']: r for r in read(folder, 'パイプ.csv')}

    def r1(x):  # round half up to 0.1
        return Dd(repr(x)).quantize(Dd('0.1'), rounding=ROUND_HALF_UP)

    def sixteenth(where, v):
        if v == '':
            return
        n = round(float(v) / 25.4 * 16)
        if (Dd(n) * Dd('25.4') / 16).quantize(Dd('0.1'), rounding=ROUND_HALF_UP) != Dd(v):
            probs.append(f'{where}: {v} is not a whole 1/16 in')

    def size(where, a, b):  # one nominal size: OD look-up and B designation
        if a not in pipe:
            probs.append(f'{where}: no pipe row {a}A')
            return None
        if pipe[a]['Ｂ'] != b:
            probs.append(f'{where}: B {b!r} != {pipe[a]["Ｂ"]!r} of pipe {a}A')
        return pipe[a]['Ｄ']

    def pairs(name, rows, cols):  # checks shared by the two size-pair tables
        prev = None
        for r in rows:
            where = f'{name} {r["Ａ"]}'
            (a1, a2), (b1, b2) = r['Ａ'].split('x'), r['Ｂ'].split('x')
            if size(where, a1, b1) != r['Ｄ１'] or size(where, a2, b2) != r['Ｄ２']:
                probs.append(f'{where}: Ｄ１/Ｄ２ {r["Ｄ１"]}/{r["Ｄ２"]} != pipe ODs')
            key = (int(a1), -int(a2))
            if int(a2) >= int(a1) or (prev and key <= prev):
                probs.append(f'{where}: order or size pair wrong')
            prev = key
            for c in cols:
                sixteenth(f'{where} {c}', r[c])

    prev = 0
    for r in read(folder, 'エルボ.csv'):
        a, where = r['Ａ'], f'エルボ {r["Ａ"]}A'
        if size(where, a, r['Ｂ']) != r['Ｄ']:
            probs.append(f'{where}: Ｄ {r["Ｄ"]} != pipe OD')
        if int(a) <= prev:
            probs.append(f'{where}: rows not ascending')
        prev = int(a)
        for c in ('ＦＬ', 'ＦＳ'):
            sixteenth(f'{where} {c}', r[c])
        fl = float(r['ＦＬ'])
        if r['Ｈ'] and r1(fl * math.tan(math.radians(22.5))) != Dd(r['Ｈ']):
            probs.append(f'{where}: Ｈ {r["Ｈ"]} != ＦＬ*tan22.5')
        if r['Ｐ'] and Dd(r['Ｐ']) != 2 * Dd(r['ＦＬ']):
            probs.append(f'{where}: Ｐ {r["Ｐ"]} != 2*ＦＬ')
        if r['ＦＳ'] and float(r['ＦＳ']) >= fl:
            probs.append(f'{where}: ＦＳ >= ＦＬ')

    tee_c = {}
    for r in read(folder, '同径チー.csv'):
        where = f'同径チー {r["Ａ"]}A'
        if size(where, r['Ａ'], r['Ｂ']) != r['Ｄ']:
            probs.append(f'{where}: Ｄ {r["Ｄ"]} != pipe OD')
        if r['Ｃ'] != r['Ｍ']:
            probs.append(f'{where}: Ｃ {r["Ｃ"]} != Ｍ {r["Ｍ"]}')
        sixteenth(where, r['Ｃ'])
        tee_c[r['Ａ']] = r['Ｃ']

    rows = read(folder, '異径チー.csv')
    pairs('異径チー', rows, ('Ｃ', 'Ｍ'))
    for r in rows:
        run = r['Ａ'].split('x')[0]
        if r['Ｃ'] != tee_c.get(run):
            probs.append(f'異径チー {r["Ａ"]}: Ｃ {r["Ｃ"]} != equal-tee Ｃ {tee_c.get(run)}')
        if r['Ｍ'] and float(r['Ｍ']) > float(r['Ｃ']):
            probs.append(f'異径チー {r["Ａ"]}: Ｍ > Ｃ')

    rows = read(folder, 'レジューサ.csv')
    pairs('レジューサ', rows, ('Ｈ',))
    h_of = {}
    for r in rows:
        big = r['Ａ'].split('x')[0]
        if h_of.setdefault(big, r['Ｈ']) != r['Ｈ']:
            probs.append(f'レジューサ {r["Ａ"]}: Ｈ {r["Ｈ"]} != {h_of[big]} of the other {big}A reducers')


def check(folder):
    probs = []
    summary = check_pipe(folder, probs)
    check_fittings(folder, probs)
    return summary, probs


def edit(folder, name, key_col, key, col, value):
    path = os.path.join(folder, name)
    with open(path, encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))
    head = rows[0]
    for r in rows[1:]:
        if r[head.index(key_col)] == key:
            r[head.index(col)] = value
    with open(path, 'w', encoding='utf-8', newline='') as f:
        csv.writer(f, lineterminator='\n').writerows(rows)


def self_test():
    """Plants one slip of each kind in a copy and expects each to be reported."""
    slips = [
        ('パイプ.csv', '15', 'SGP_Da', '16.2', 'SGP: Da 16.2'),
        ('パイプ.csv', '100', 'STPG38S40_w', '12.3', 'STPG38S40: w 12.3'),
        ('パイプ.csv', '50', 'SUS304TPS10_t', '', 'partly filled'),
        ('エルボ.csv', '80', 'Ｄ', '89.0', 'エルボ 80A: Ｄ 89.0'),
        ('エルボ.csv', '100', 'Ｐ', '300.0', 'Ｐ 300.0'),
        ('同径チー.csv', '50', 'Ｍ', '64.0', 'Ｃ 63.5 != Ｍ 64.0'),
        ('異径チー.csv', '25x20', 'Ｄ２', '27.3', '異径チー 25x20: Ｄ１/Ｄ２'),
        ('レジューサ.csv', '32x25', 'Ｈ', '51.0', 'not a whole 1/16'),
    ]
    failures = 0
    for name, key, col, value, expect in slips:
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(HERE, tmp, dirs_exist_ok=True)
            edit(tmp, name, 'Ａ', key, col, value)
            _, probs = check(tmp)
            if not any(expect in p for p in probs):
                failures += 1
                print(f'FAIL: {name} {key} {col}={value!r} not reported as "{expect}"; got {probs}')
    _, probs = check(HERE)
    if probs:
        failures += 1
        print('FAIL: the unaltered tables report problems')
    print(f'self-test: {len(slips)} planted slips, {failures} failures')
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    summary, probs = check(folder)
    print(f'{summary} checked, fitting tables cross-checked: {len(probs)} problems')
    for p in probs:
        print('  ' + p)
    return 1 if probs else 0


if __name__ == '__main__':
    sys.exit(main())
