#!/bin/sh
# Installs the Python component of a build tree into a temporary root (as
# `cmake --install BUILD --component python` does into site-packages) and imports the installed
# package, outside the build and source trees, in a fresh interpreter.
#   check_install.sh BUILD_DIR PYTHON
set -eu
BUILD=$1
PYTHON=$2
ROOT=$(mktemp -d "${TMPDIR:-/tmp}/tintrate-python.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT INT TERM
DESTDIR="$ROOT" cmake --install "$BUILD" --component python >/dev/null
SITE=$(find "$ROOT" -type d -name tintrate -path '*-packages/*' | head -n 1)
[ -n "$SITE" ] || { echo "check_install: no package installed under $ROOT" >&2; exit 1; }
cd "$ROOT"
PYTHONPATH=$(dirname "$SITE") "$PYTHON" -c '
import sys, numpy as np, tintrate, tintrate.dask
assert tintrate.__file__.startswith(sys.argv[1]), tintrate.__file__
lab = tintrate.sd_to_Lab(np.full(43, 50.0))
assert abs(tintrate.delta_E(lab, lab + [1.0, 0.0, 0.0], method="CIE 1976") - 1.0) < 1e-12
print("installed package imported from", sys.argv[1])
' "$ROOT"
