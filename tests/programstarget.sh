#!/bin/sh
# programstarget.sh NINJA BINARY_DIR SOURCE_DIR: the target scripts/run builds
# (programs) takes in both programs, the games library and the test romset,
# and nothing of the tests or the benchmarks.
ninja="$1" bin="$2" src="$3"
direct="$("$ninja" -C "$bin" -t query programs)" || exit 1
inputs="$("$ninja" -C "$bin" -t inputs programs)" || exit 1
status=0
for need in vemra vemra-headless games/libgames.so testroms/testroms; do
    printf '%s\n' "$direct" | grep -qx "  *$need" || { echo "programs does not build $need"; status=1; }
done
extra="$(printf '%s\n' "$inputs" | sed -e "s|^$src/||" -e "s|^$bin/||" | grep -E '^(tests|bench)/')"
if [ -n "$extra" ]; then
    echo "programs builds tests or benchmarks:"
    echo "$extra"
    status=1
fi
exit $status
