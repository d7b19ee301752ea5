#!/usr/bin/env python3
"""Writes the built-in weighting tables and the 1-nm colour-matching functions as C++ sources.

Usage: python3 tools/gen_weighting_tables.py DATA_DIR [OUT_DIR]

DATA_DIR holds cmf_cie1931_2deg_1nm.csv, cmf_cie1964_10deg_1nm.csv and illuminants/*.csv; OUT_DIR
defaults to src/refdata/tables next to this script's project. Two files are written:
  ColourMatchingFunctions.cpp  CIE 1931 2 deg and CIE 1964 10 deg observers, 360-780 nm at 1 nm
  BuiltinWeightingTables.cpp   3 x 43 weights (360-780 nm at 10 nm) and white points, ids 1-16

The weights are computed exactly as the library computes user-illuminant weights: the 5-nm
relative spectral power distribution (360-780 nm) is interpolated to 1 nm by Lagrange
interpolation, multiplied by the 1-nm colour-matching functions and collected on the 10-nm nodes
with Lagrange interpolation coefficients for the reflectance (no bandpass correction), normalised
to Y = 100 and rounded to three decimals. F-series data begin at 380 nm: 360-375 nm count as 0.

The three-band lamps 11 and 14 have no published distribution. Each is built from F11 (CIE 15:2004)
by scaling its five emission groups (below 480 nm, 480-530, 530-580, 580-600, 600 nm and above)
so that the table's 2 deg and 10 deg white points are met.
"""

import csv
import os
import sys

# White points (Xn, Zn; Yn = 100) returned with each table: the ASTM E308 white points of its
# 10-nm tables for A, C, D50, D55, D65, D75, F2, F7, F11; for F6, F8, F10, ID50, ID65 white points
# whose chromaticities are those published by the CIE (CIE 15:2004, CIE 184:2009); for the two
# three-band lamps their nominal white points. Columns: id, data file, 2 deg (Xn, Zn), 10 deg (Xn, Zn).
ILLUMINANTS = [
    (1, "A", (109.850, 35.585), (111.144, 35.200)),
    (2, "C", (98.074, 118.232), (97.285, 116.145)),
    (3, "D50", (96.422, 82.521), (96.720, 81.427)),
    (4, "D65", (95.047, 108.883), (94.811, 107.304)),
    (5, "F2", (99.186, 67.393), (103.279, 69.027)),
    (6, "F6", (97.343, 60.262), (102.180, 62.109)),
    (7, "F7", (95.041, 108.747), (95.792, 107.686)),
    (8, "F8", (96.428, 82.420), (97.118, 81.186)),
    (9, "F10", (96.385, 82.354), (98.956, 83.286)),
    (10, "F11", (100.962, 64.350), (103.863, 65.607)),
    (11, None, (104.337, 38.200), (107.824, 39.015)),
    (12, "D55", (95.682, 92.149), (95.799, 90.926)),
    (13, "D75", (94.972, 122.638), (94.416, 120.641)),
    (14, None, (94.629, 77.449), (97.710, 78.656)),
    (15, "ID50", (95.282, 82.337), (95.679, 81.154)),
    (16, "ID65", (93.950, 108.474), (93.811, 106.796)),
]

# Lower edges (nm) of the emission groups of F11 scaled independently for the three-band lamps.
LAMP_GROUP_EDGES = [480, 530, 580, 600]

WAVELENGTHS_5NM = [360 + 5 * i for i in range(85)]
NODES = 43
POINTS_1NM = 421


def read_rows(path):
    with open(path, newline="") as f:
        rows = [row for row in csv.reader(f) if row]
    return rows[1:]


def read_cmf(path):
    """Returns (text rows, float rows) of a 421-row x-bar, y-bar, z-bar file."""
    rows = read_rows(path)
    if len(rows) != POINTS_1NM or int(rows[0][0]) != 360 or int(rows[-1][0]) != 780:
        sys.exit("unexpected layout of " + path)
    text = [[r[k].strip() for r in rows] for k in (1, 2, 3)]
    values = [[float(v) for v in col] for col in text]
    return text, values


def read_spd(path):
    """The distribution at 360, 365, ..., 780 nm; wavelengths missing from the file count as 0."""
    table = {int(float(r[0])): float(r[1]) for r in read_rows(path)}
    return [table.get(wl, 0.0) for wl in WAVELENGTHS_5NM]


def lagrange(x, xs, ys, idx):
    total = 0.0
    for a in idx:
        term = ys[a]
        for b in idx:
            if b != a:
                term *= (x - xs[b]) / (xs[a] - xs[b])
        total += term
    return total


def interpolate(x, xs, ys):
    """Quadratic at both ends, cubic through the two points either side inside."""
    n = len(xs)
    if x <= xs[1]:
        return lagrange(x, xs, ys, (0, 1, 2))
    if x >= xs[n - 2]:
        return lagrange(x, xs, ys, (n - 3, n - 2, n - 1))
    for i in range(n - 3):
        if xs[i] < x and xs[i + 1] <= x < xs[i + 2] and x < xs[i + 3]:
            return lagrange(x, xs, ys, (i, i + 1, i + 2, i + 3))
    sys.exit("interpolation failed at %r" % x)


def coefficient(node, wl):
    """Weight of the 10-nm reflectance at node (nm) in the reflectance interpolated to wl (nm)."""
    if wl % 10 == 0:
        return 1.0 if wl == node else 0.0
    if wl < 370:
        t = (wl - 360) / 10
        return {360: (t - 1) * (t - 2) / 2, 370: t * (2 - t), 380: t * (t - 1) / 2}.get(node, 0.0)
    if wl < 770:
        k = wl // 10 * 10
        t = (wl - k) / 10
        return {
            k - 10: -t * (t - 1) * (t - 2) / 6,
            k: (t + 1) * (t - 1) * (t - 2) / 2,
            k + 10: -(t + 1) * t * (t - 2) / 2,
            k + 20: (t + 1) * t * (t - 1) / 6,
        }.get(node, 0.0)
    s = (wl - 770) / 10
    return {760: s * (s - 1) / 2, 770: s * (s + 1) / 2, 780: 1 - s * s}.get(node, 0.0)


def unnormalised_weights(spd, cmf):
    """(K, W) with W the 3 x 43 sums of S * cmf * L before division by K."""
    s1 = [interpolate(360 + i, WAVELENGTHS_5NM, spd) for i in range(POINTS_1NM)]
    k = sum(s1[i] * cmf[1][i] for i in range(POINTS_1NM)) / 100
    table = [[0.0] * NODES for _ in range(3)]
    for c in range(3):
        for j in range(NODES):
            node = 360 + 10 * j
            acc = 0.0
            for wl in range(node - 20, node + 21):
                if 360 <= wl <= 780:
                    acc += s1[wl - 360] * cmf[c][wl - 360] * coefficient(node, wl)
            table[c][j] = acc
    return k, table


def weights(spd, cmf):
    k, table = unnormalised_weights(spd, cmf)
    return [[v / k for v in row] for row in table]


def solve_linear(a, b):
    n = len(b)
    m = [list(a[i]) + [b[i]] for i in range(n)]
    for i in range(n):
        p = max(range(i, n), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        for r in range(n):
            if r != i:
                f = m[r][i] / m[i][i]
                for q in range(i, n + 1):
                    m[r][q] -= f * m[i][q]
    return [m[i][n] / m[i][i] for i in range(n)]


def three_band_lamp(f11, cmfs, white2, white10):
    """F11 with its emission groups scaled so that both white points are met (Newton)."""
    groups = len(LAMP_GROUP_EDGES) + 1

    def group(wl):
        return sum(1 for e in LAMP_GROUP_EDGES if wl >= e)

    parts = []
    for g in range(groups):
        part = [v if group(wl) == g else 0.0 for wl, v in zip(WAVELENGTHS_5NM, f11)]
        parts.append([unnormalised_weights(part, cmf) for cmf in cmfs])
    targets = [white2[0], white2[1], white10[0], white10[1]]

    def residual(scale):
        out = []
        for o in range(2):
            k = sum(scale[g] * parts[g][o][0] for g in range(groups))
            for c in (0, 2):
                sums = sum(scale[g] * sum(parts[g][o][1][c]) for g in range(groups))
                out.append(sums / k)
        return [v - t for v, t in zip(out, targets)]

    scale = [1.0] * groups  # the first group's scale stays 1 (the overall scale is free)
    for _ in range(30):
        r0 = residual(scale)
        if max(abs(v) for v in r0) < 1e-10:
            break
        jac = [[0.0] * (groups - 1) for _ in range(4)]
        for g in range(1, groups):
            step = scale[g] * 1e-7
            trial = list(scale)
            trial[g] += step
            r1 = residual(trial)
            for e in range(4):
                jac[e][g - 1] = (r1[e] - r0[e]) / step
        delta = solve_linear(jac, [-v for v in r0])
        for g in range(1, groups):
            scale[g] += delta[g - 1]
    return [v * scale[group(wl)] for wl, v in zip(WAVELENGTHS_5NM, f11)], scale


def fmt3(v):
    text = "%.3f" % v
    return "0.000" if text == "-0.000" else text


def rows_text(values, per_line, indent):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(values[i:i + per_line]) + ",")
    return "\n".join(lines)


def cmf_source(cmf2, cmf10):
    out = [
        "// Generated by tools/gen_weighting_tables.py from the CIE 1931 2° and CIE 1964 10° "
        "colour-matching",
        "// functions at 1 nm (CIE 018:2019, ISO/CIE 11664-1); do not edit.",
        '#include "refdata/ColourMatchingFunctions.h"',
        "",
        "namespace tintrate::cmf {",
        "",
    ]

    def array(name, text, first):
        out.append("// x-bar, y-bar, z-bar at %d, %d, ..., 780 nm." % (360 + first, 361 + first))
        out.append("const double %s[3][%d] = {" % (name, POINTS_1NM - first))
        for col in text:
            out.append("    {")
            out.append(rows_text(col[first:], 6, "        "))
            out.append("    },")
        out.append("};")
        out.append("")

    array("kCie1931_2deg", cmf2, 0)
    array("kCie1964_10deg", cmf10, 0)
    array("kCie1931_2deg_380_780", cmf2, 20)
    out.append("}  // namespace tintrate::cmf")
    return "\n".join(out) + "\n"


def weighting_source(tables):
    out = [
        "// Generated by tools/gen_weighting_tables.py from the CIE 15:2004 and CIE 184:2009 "
        "illuminant",
        "// distributions and the CIE 1931 / CIE 1964 1-nm colour-matching functions; white points "
        "ASTM E308;",
        "// do not edit.",
        '#include "refdata/tables/BuiltinWeightingTables.h"',
        "",
        "namespace tintrate::tables {",
        "",
    ]
    for obs, name in ((2, "kBuiltinWeighting2deg"), (10, "kBuiltinWeighting10deg")):
        out.append("// Illuminants 1-16, observer %d°: {id, {Xn, Yn, Zn}, {X, Y, Z rows at 360, "
                   "370, ..., 780 nm}}." % obs)
        out.append("const BuiltinWeighting %s[kBuiltinIlluminantCount] = {" % name)
        for ident, white, table in tables[obs]:
            out.append("    {%d," % ident)
            out.append("     {%s}," % ", ".join(fmt3(v) for v in white))
            out.append("     {")
            for row in table:
                out.append("         {")
                out.append(rows_text([fmt3(v) for v in row], 10, "             "))
                out.append("         },")
            out.append("     }},")
        out.append("};")
        out.append("")
    out.append("}  // namespace tintrate::tables")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    data = argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[2] if len(argv) == 3 else os.path.join(here, "..", "src", "refdata", "tables")
    text2, cmf2 = read_cmf(os.path.join(data, "cmf_cie1931_2deg_1nm.csv"))
    text10, cmf10 = read_cmf(os.path.join(data, "cmf_cie1964_10deg_1nm.csv"))
    cmfs = (cmf2, cmf10)
    f11 = read_spd(os.path.join(data, "illuminants", "F11.csv"))
    tables = {2: [], 10: []}
    for ident, name, white2, white10 in ILLUMINANTS:
        if name is None:
            spd, _ = three_band_lamp(f11, cmfs, white2, white10)
        else:
            spd = read_spd(os.path.join(data, "illuminants", name + ".csv"))
        for obs, cmf, white in ((2, cmf2, white2), (10, cmf10, white10)):
            tables[obs].append((ident, (white[0], 100.0, white[1]), weights(spd, cmf)))
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "ColourMatchingFunctions.cpp"), "w", newline="\n") as f:
        f.write(cmf_source(text2, text10))
    with open(os.path.join(out_dir, "BuiltinWeightingTables.cpp"), "w", newline="\n") as f:
        f.write(weighting_source(tables))


if __name__ == "__main__":
    main(sys.argv)
