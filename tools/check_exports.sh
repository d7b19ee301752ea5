#!/bin/sh
# Checks that a built libtintrate.so exports the public classes only (CalculateRoutine,
# TintrateControl, tintrate::BatchComparison, the array routines, the resampling functions and
# the records and iterator they exchange).
# Usage: tools/check_exports.sh path/to/libtintrate.so
set -eu
LIB=$1
command -v nm >/dev/null || { echo "check_exports: nm not found" >&2; exit 1; }
PUBLIC='^(CalculateRoutine|TintrateControl|ItemIterator|ItemValue|ItemMap|tintrate::BatchComparison)::|^tintrate::(deltaE|spectraTo|weightingTable|xyzToLab|labTo|lchToLab)|^tintrate::(describeSpectralGrid|chooseResamplingMethod|resampleSpectrum|resamplingMethodName)$|^(typeinfo|typeinfo name|vtable) for (CalculateRoutine|TintrateControl|ItemIterator)$'
others=$(nm -DC --defined-only "$LIB" | cut -d' ' -f3- | sed 's/(.*//' | grep -Ev "$PUBLIC" || true)
count=$(nm -DC --defined-only "$LIB" | cut -d' ' -f3- | sed 's/(.*//' | grep -Ec "$PUBLIC" || true)
if [ -n "$others" ]; then
  echo "check_exports: symbols outside the public API:" >&2
  echo "$others" >&2
  exit 1
fi
[ "$count" -gt 0 ] || { echo "check_exports: no public symbol exported" >&2; exit 1; }
echo "check_exports: $count public symbols, nothing else"
