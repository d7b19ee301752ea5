#!/usr/bin/env python3
"""Generate src/routines/tables/StatusDensityWeights.h: Status A and Status T density weights.

Usage: python3 tools/gen_status_density.py <data folder> [output file]

The weights are the ISO 5-3 Status A and Status T spectral products, given below as base-10
logarithms at 10 nm from 360 to 800 nm (rows blue, green, red). Inside the bands tabulated by
ISO 5-3 these are the standard's values; outside them the Status A rows continue linearly in the
logarithm, and the Status T rows are written as 0.000, which ISO 5-3 uses for "no response": those
entries become a weight of exactly 0 (not 10^0). Each row is then 10^log scaled so that its 45
weights add up to 0.00001, so that a reflectance of 100000 (100 % in units of 0.001 %) at every
wavelength gives a sum of 1 and a density of 0.

The data folder argument is accepted for uniformity with the other table generators; these
numbers are not in it, so nothing is read from it. The output defaults to the committed file
(relative to this script); running the script again reproduces it byte for byte.
"""

import os
import sys

FIRST_NM = 360
STEP_NM = 10

# nm, A blue, A green, A red, T blue, T green, T red (log10 of the spectral product).
LOGS = [
    (360, -19.198, -29.150, -62.232, 1.301, 0.000, 0.000),
    (370, -15.398, -26.950, -59.532, 2.000, 0.000, 0.000),
    (380, -11.598, -24.750, -56.832, 2.477, 0.000, 0.000),
    (390, -7.798, -22.550, -54.132, 3.176, 0.000, 0.000),
    (400, -3.998, -20.350, -51.432, 3.778, 0.000, 0.000),
    (410, -0.198, -18.150, -48.732, 4.230, 0.000, 0.000),
    (420, 3.602, -15.950, -46.032, 4.602, 0.000, 0.000),
    (430, 4.819, -13.750, -43.332, 4.778, 0.000, 0.000),
    (440, 5.000, -11.550, -40.632, 4.914, 0.000, 0.000),
    (450, 4.912, -9.350, -37.932, 4.973, 0.000, 0.000),
    (460, 4.620, -7.150, -35.232, 5.000, 0.000, 0.000),
    (470, 4.040, -4.950, -32.532, 4.987, 0.000, 0.000),
    (480, 2.989, -2.750, -29.832, 4.929, 3.000, 0.000),
    (490, 1.566, -0.550, -27.132, 4.813, 3.699, 0.000),
    (500, 0.165, 1.650, -24.432, 4.602, 4.447, 0.000),
    (510, -1.235, 3.822, -21.732, 4.255, 4.833, 0.000),
    (520, -2.635, 4.782, -19.032, 3.699, 4.964, 0.000),
    (530, -4.035, 5.000, -16.332, 2.301, 5.000, 0.000),
    (540, -5.435, 4.906, -13.632, 1.602, 4.944, 0.000),
    (550, -6.835, 4.644, -10.932, 0.000, 4.820, 0.000),
    (560, -8.235, 4.221, -8.232, 0.000, 4.623, 1.000),
    (570, -9.635, 3.609, -5.532, 0.000, 4.342, 1.778),
    (580, -11.035, 2.766, -2.832, 0.000, 3.954, 2.653),
    (590, -12.435, 1.579, -0.132, 0.000, 3.398, 4.477),
    (600, -13.835, -0.121, 2.568, 0.000, 2.845, 5.000),
    (610, -15.235, -1.821, 4.638, 0.000, 1.954, 4.929),
    (620, -16.635, -3.521, 5.000, 0.000, 1.000, 4.740),
    (630, -18.035, -5.221, 4.871, 0.000, 0.000, 4.398),
    (640, -19.435, -6.921, 4.604, 0.000, 0.000, 4.000),
    (650, -20.835, -8.621, 4.286, 0.000, 0.000, 3.699),
    (660, -22.235, -10.321, 3.900, 0.000, 0.000, 3.176),
    (670, -23.635, -12.021, 3.551, 0.000, 0.000, 2.699),
    (680, -25.035, -13.721, 3.165, 0.000, 0.000, 2.477),
    (690, -26.435, -15.421, 2.776, 0.000, 0.000, 2.176),
    (700, -27.835, -17.121, 2.383, 0.000, 0.000, 1.699),
    (710, -29.235, -18.821, 1.970, 0.000, 0.000, 1.000),
    (720, -30.635, -20.521, 1.551, 0.000, 0.000, 0.000),
    (730, -32.035, -22.221, 1.141, 0.000, 0.000, 0.000),
    (740, -33.435, -23.921, 0.741, 0.000, 0.000, 0.000),
    (750, -34.835, -25.621, 0.341, 0.000, 0.000, 0.000),
    (760, -36.235, -27.321, -0.059, 0.000, 0.000, 0.000),
    (770, -37.635, -29.021, -0.459, 0.000, 0.000, 0.000),
    (780, -39.035, -30.721, -0.859, 0.000, 0.000, 0.000),
    (790, -40.435, -32.421, -1.259, 0.000, 0.000, 0.000),
    (800, -41.835, -34.121, -1.659, 0.000, 0.000, 0.000),
]

ROW_SUM = 0.00001
ROW_NAMES = ("blue", "green", "red")


def weights(column, zero_means_none):
    """10^log of one column, each row scaled to sum to ROW_SUM."""
    raw = []
    for row in LOGS:
        log = row[column]
        raw.append(0.0 if (zero_means_none and log == 0.0) else 10.0 ** log)
    total = sum(raw)
    return [w / total * ROW_SUM for w in raw]


def emit_table(out, name, columns, zero_means_none, comment):
    out.append(f"// {comment}")
    out.append(f"inline constexpr double {name}[3][kCount] = {{")
    for colour, column in zip(ROW_NAMES, columns):
        out.append(f"    // {colour}")
        values = [repr(v) for v in weights(column, zero_means_none)]
        lines = [", ".join(values[i:i + 4]) for i in range(0, len(values), 4)]
        for j, line in enumerate(lines):
            lead = "    {" if j == 0 else "     "
            tail = "}," if j == len(lines) - 1 else ","
            out.append(f"{lead}{line}{tail}")
    out.append("};")
    out.append("")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: gen_status_density.py <data folder> [output file]")
    for i, row in enumerate(LOGS):
        assert row[0] == FIRST_NM + STEP_NM * i
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "src", "routines", "tables", "StatusDensityWeights.h")
    if len(sys.argv) == 3:
        path = sys.argv[2]
    out = [
        "// Generated by tools/gen_status_density.py from the ISO 5-3 Status A and Status T",
        "// spectral products (log10 values); do not edit.",
        "//",
        f"// Rows blue, green, red; column k belongs to {FIRST_NM} + {STEP_NM}·k nm "
        f"({FIRST_NM} to {LOGS[-1][0]} nm).",
        "// Each row is 10^log scaled to add up to 0.00001, so that a reflectance of 100000",
        "// (100 % in units of 0.001 %) at every wavelength has a weighted sum of 1, density 0.",
        "// Status T entries tabulated as 0.000 outside the bands carry no weight.",
        "#pragma once",
        "",
        "namespace tintrate::status_density {",
        "",
        "// clang-format off",
        f"inline constexpr int kCount = {len(LOGS)};  ///< weights per row",
        "",
    ]
    emit_table(out, "kStatusA", (1, 2, 3), False, "ISO 5-3 Status A (reflection densitometry).")
    emit_table(out, "kStatusT", (4, 5, 6), True, "ISO 5-3 Status T (reflection densitometry).")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace tintrate::status_density")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
