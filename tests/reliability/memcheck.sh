#!/bin/sh
# memcheck.sh HEADLESS ROMS SET: vemra-headless on one set under valgrind's
# memcheck. Fails on any memory error or definitely lost block; skipped (77)
# where valgrind is not installed.
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed"; exit 77; }
headless="$1" roms="$2" set="$3"
[ -r "$roms/$set.zip" ] || { echo "the test romset is not built ($roms/$set.zip)"; exit 77; }
exec valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes --quiet \
    "$headless" -roms "$roms" -romset "$set" -frames 300 \
    -keys coina@20,start1@40-42,right1@60-140,up1@150-170,button1@180-200,coinb@250
