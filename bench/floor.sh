#!/bin/sh
# The floor of publishing a page: the least a program must do to put a page
# of this size in place safely. Copies the finished page into a new file in
# the page's folder in 128 KiB blocks, forces it to disk, and renames it over
# the old page, as closure-report publishes its own page.
#
#   sh bench/floor.sh EXPECTED_PAGE PAGE
set -e
dd if="$1" of="$2.new" bs=128K conv=fsync status=none
exec mv -f "$2.new" "$2"
