#!/bin/sh
# Runs the end-to-end paths under valgrind's memcheck: hvxhost over the demo tree for the
# three classes (loading and unloading the plug-in with dlopen and dlclose), and a thinned-out
# fault sweep, which drives the plug-in's error paths. Any memory error or definite leak
# fails the run.
# Usage: memcheck.sh HVXHOST SYSROOT SWEEP_TEST
set -eu
hvxhost=$1
sysroot=$2
sweep=$3

# valgrind reports on descriptor 9, the caller's standard error, so that the programs' own
# output can be dropped.
memcheck() {
  valgrind --quiet --log-fd=9 --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite --keep-debuginfo=yes "$@"
}

echo "memcheck: hvxhost --root $sysroot, three classes, all messages"
memcheck "$hvxhost" --root "$sysroot" --log-level verbose 9>&2 >/dev/null 2>&1
echo "memcheck: hvxhost --root $sysroot --format json"
memcheck "$hvxhost" --root "$sysroot" --format json 9>&2 >/dev/null 2>&1

echo "memcheck: fault sweep, every 13th injection point and empty handle"
HVX_SWEEP_STEP=13 memcheck "$sweep" --gtest_brief=1 \
  --gtest_filter='FaultSweepTest.EveryFailingCall*:FaultSweepTest.EveryEmptyHandle*' 9>&2
echo "memcheck: no errors, no definite leaks"
