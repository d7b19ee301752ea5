#!/bin/sh
# Runs every table generator on the reference data into a temporary folder and checks that it
# reproduces the committed generated sources byte for byte. Fails without the data or the
# interpreter (PYTHON, default /usr/bin/python3).
# Usage: tools/check_generated.sh [DATA_DIR]   (default: data/ in the project root)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=${1:-$ROOT/data}
if [ ! -d "$DATA" ]; then
  echo "check_generated: no reference data at $DATA" >&2
  exit 1
fi
PY=${PYTHON:-/usr/bin/python3}
if ! command -v "$PY" >/dev/null 2>&1; then
  echo "check_generated: no interpreter $PY" >&2
  exit 1
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tintrate-gen.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
status=0
same() {  # generated file, committed file
  if cmp -s "$1" "$2"; then echo "same: ${2#"$ROOT"/}"; else echo "DIFFERS: ${2#"$ROOT"/}" >&2; status=1; fi
}
mkdir -p "$WORK/weights" "$WORK/munsell"
"$PY" "$ROOT/tools/gen_weighting_tables.py" "$DATA" "$WORK/weights" >/dev/null
for f in "$WORK"/weights/*; do same "$f" "$ROOT/src/refdata/tables/$(basename "$f")"; done
"$PY" "$ROOT/tools/gen_munsell_tables.py" "$DATA" "$WORK/munsell" >/dev/null
for f in "$WORK"/munsell/*; do same "$f" "$ROOT/src/routines/tables/$(basename "$f")"; done
"$PY" "$ROOT/tools/gen_spectrum_locus.py" "$DATA" "$WORK/SpectrumLocus.h" >/dev/null
same "$WORK/SpectrumLocus.h" "$ROOT/src/routines/tables/SpectrumLocus.h"
"$PY" "$ROOT/tools/gen_status_density.py" "$DATA" "$WORK/StatusDensityWeights.h" >/dev/null
same "$WORK/StatusDensityWeights.h" "$ROOT/src/routines/tables/StatusDensityWeights.h"
"$PY" "$ROOT/tools/gen_cp1252_table.py" "$WORK/Cp1252Table.h"
same "$WORK/Cp1252Table.h" "$ROOT/cli/Cp1252Table.h"
exit "$status"
