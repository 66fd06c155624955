#!/usr/bin/env bash
# Installs the built library into a scratch prefix, then builds the example program outside the
# tree with find_package(smskit), with pkg-config and against the static archive, and runs each on
# a PDU.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR "EXTRA_CXX_FLAGS"
set -euo pipefail
build=$1 src=$2 scratch=$3 flags=${4:-}
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

expect="+15551234567: hellohello"
pdu=07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37

cmake -S "$src/examples/decode_pdu" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
out=$(LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/cmake-build/decode_pdu" "$pdu")
[ "$out" = "$expect" ] || { echo "find_package build printed: $out"; exit 1; }

libdir=$(ls -d "$scratch"/prefix/lib*/pkgconfig | head -n 1)
# shellcheck disable=SC2046,SC2086
c++ $flags "$src/examples/decode_pdu/main.cpp" -o "$scratch/decode_pdu_pc" \
    $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs smskit)
out=$(LD_LIBRARY_PATH="$(dirname "$libdir")" "$scratch/decode_pdu_pc" "$pdu")
[ "$out" = "$expect" ] || { echo "pkg-config build printed: $out"; exit 1; }

# The static archive alone: every module's message texts must be linked in and registered too,
# so a cut PDU reports the codec's own text.
# shellcheck disable=SC2046,SC2086
c++ $flags "$src/examples/decode_pdu/main.cpp" -o "$scratch/decode_pdu_static" \
    $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags smskit) "$(dirname "$libdir")/libsmskit.a" -pthread
out=$("$scratch/decode_pdu_static" "$pdu")
[ "$out" = "$expect" ] || { echo "static build printed: $out"; exit 1; }
out=$("$scratch/decode_pdu_static" "${pdu:0:56}" 2>&1 || true)
[ "$out" = "User data length 10 runs past the end of the PDU" ] || { echo "static build on a cut PDU printed: $out"; exit 1; }
echo "installed package works with find_package, pkg-config and the static archive"
