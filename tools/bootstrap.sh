#!/bin/sh
# Installs the Debian packages the build, the tests and the tools need, when they are missing.
# Runs apt-get as root (directly, or through sudo when available).
set -e
PACKAGES="cmake make g++ python3 pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
liblcms2-dev libcli11-dev nlohmann-json3-dev locales clang-14 libclang-rt-14-dev valgrind \
libpugixml-dev argyll-ref chromium pybind11-dev python3-dev python3-pybind11 python3-numpy python3-pytest \
python3-dask python3-distributed python3-spectral python3-zarr python3-pandas ${TINTRATE_EXTRA_PACKAGES:-}"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing" >&2
if [ "$(id -u)" = 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO="sudo"; else
  echo "Please install:$missing" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends $missing || {
  $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends $missing
}
