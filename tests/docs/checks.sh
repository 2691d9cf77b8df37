#!/usr/bin/env bash
# The checks of the documents, the manual page, the units' text and the
# shell scripts that need no root, dpkg, systemd or Wine: CTest runs each as
# a test of its own (tests/CMakeLists.txt), by name:
#   links          every relative link of README.md and docs/*.md leads to a
#                  file; every manual section they name exists
#   manual         man/closure-report.1 renders without a warning
#   var-log        no document sends the program's output to /var/log
#   manual-files   every packaged path the manual page's FILES names is in
#                  the .deb's table of docs/operating.md (which
#                  scripts/check-packages holds to the real .deb)
#   units          the units' text: the service runs as closure-report, its
#                  ExecStart with the generator's environment runs the
#                  program on the list and the page of the defaults file;
#                  the cron file runs the cron job as that account
#   shell-scripts  every shell script of scripts/, cmake/, contrib/ and
#                  tests/ passes shellcheck
#
# Usage: tests/docs/checks.sh SOURCE-DIR [CHECK...]   (every check without one)
set -euo pipefail
shopt -s inherit_errexit
cd "${1:?usage: checks.sh SOURCE-DIR [CHECK...]}"
shift
# shellcheck source=scripts/checklib.sh
. scripts/checklib.sh

fail() {
  echo "checks.sh: $*" >&2
  exit 1
}

# The files that the table after "<!-- files: NAME -->" in docs/operating.md
# names: the first item in backquotes of each row, sorted.
table_files() {
  awk -v mark="<!-- files: $1 -->" '
    $0 == mark { on = 1; next }
    on && /^\|/ { split($0, cell, "`"); if (cell[2] != "") print cell[2]; next }
    on && !/^$/ { exit }' docs/operating.md | LC_ALL=C sort
}

# The documents point at each other rather than repeat a rule: every
# relative link of README.md and docs/*.md leads to a file, and every link
# to a section of the manual page ([`man closure-report`: SECTION](...))
# names one of its sections.
links() {
  local doc target sections links=0
  sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' man/closure-report.1)
  for doc in README.md docs/*.md; do
    while IFS= read -r target; do
      target=${target%%#*}
      [ -n "$target" ] || continue
      [ -e "$(dirname "$doc")/$target" ] || fail "$doc links to $target, which is not there"
      links=$((links + 1))
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | grep -v -e '^[a-z]*:' -e '^#' || true)
    while IFS= read -r target; do
      grep -qxF "$target" <<<"$sections" || fail "$doc links to the manual page's section \"$target\", which it has not"
    done < <(grep -o "\\[\`man closure-report\`: [A-Z ]*\\]" "$doc" | sed 's/^.*: \(.*\)\]$/\1/' || true)
  done
  echo "README.md and docs/: $links relative links, each to a file that is there; every manual section they name exists"
}

manual() {
  local warnings
  warnings=$({
    groff -ww -man -z man/closure-report.1 2>&1 || true
    { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l man/closure-report.1 >/dev/null; } 2>&1 || true
  })
  [ -z "$warnings" ] || fail "man/closure-report.1: $warnings"
  echo "man/closure-report.1 renders without warnings (groff -ww, man --warnings)"
}

# The service account can't create files in /var/log: no advice sends the
# program's output there.
var_log() {
  if grep -n '>> *"\{0,1\}/var/log' README.md docs/*.md man/closure-report.1; then
    fail "a document sends output to a file in /var/log, which the service account can't create (above)"
  fi
  echo "README.md, docs/ and the manual send no output to a file in /var/log"
}

# Every path under /usr, /etc or /lib that the manual page's FILES section
# names (roff escapes undone) is a file of the .deb's table, or a folder
# that holds one.
manual_files() {
  local listing path count=0
  listing=$(table_files deb)
  [ -n "$listing" ] || fail "docs/operating.md has no table after <!-- files: deb -->"
  while IFS= read -r path; do
    path=${path%/}
    grep -qxF "$path" <<<"$listing" || grep -qF "$path/" <<<"$listing" ||
      fail "the manual page's FILES names $path, which the .deb's table in docs/operating.md lacks"
    count=$((count + 1))
  done < <(sed -n '/^\.SH FILES/,/^\.SH /{s/\\-/-/g; s/^\.I \(\/\(usr\|etc\|lib\)\/[^ ]*\)$/\1/p}' man/closure-report.1)
  [ "$count" -gt 5 ] || fail "the manual page's FILES names no packaged path"
  echo "the manual page's FILES: its $count packaged paths are in the .deb's table"
}

# The units and the cron file as the package installs them. The generator,
# run here on a defaults file of the check's own, hands the service its
# environment; ExecStart with it filled in is the program's run on the
# list and the page.
units() {
  local t service_command assignment assignments
  t=$(mktemp -d)
  test_when_finished "rm -rf '$t'"
  [ "$(sed -n 's/^User=//p' contrib/systemd/closure-report.service)" = closure-report ] ||
    fail "closure-report.service runs as another account"
  mkdir "$t/lib" "$t/out"
  cp contrib/common/closure-report-defaults "$t/lib/"
  printf 'CLOSURE_LIST=/srv/exports/closures.csv\nCLOSURE_PAGE=/var/www/html/closures/closures.html\n' >"$t/default"
  sed -e "s|^conf=.*|conf=$t/default|" -e "s|^libdir=.*|libdir=$t/lib|" contrib/systemd/closure-report-generator >"$t/generator"
  sh "$t/generator" "$t/out" "$t/out" "$t/out" || fail "the generator failed"
  service_command=$(sed -n 's/^ExecStart=//p' contrib/systemd/closure-report.service)
  # (read ends with status 1 at the end of its input, the array filled.)
  read -ra assignments < <(sed -n 's/^Environment=//p' "$t/out/closure-report.service.d/50-paths.conf" | tr '\n' ' ') || true
  for assignment in "${assignments[@]}"; do
    service_command=${service_command//"\${${assignment%%=*}}"/${assignment#*=}}
    service_command=${service_command//"\$${assignment%%=*}"/${assignment#*=}}
  done
  [ "$service_command" = "/usr/bin/closure-report --missing-list=keep /srv/exports/closures.csv /var/www/html/closures/closures.html" ] ||
    fail "closure-report.service would start: $service_command"
  [ "$(sed -n 's/^\*\/5 \* \* \* \* closure-report //p' contrib/cron/closure-report)" = /usr/lib/closure-report/closure-report-cron ] ||
    fail "contrib/cron/closure-report does not run /usr/lib/closure-report/closure-report-cron as closure-report every five minutes"
  echo "closure-report.service runs as closure-report: $service_command; the cron file runs the cron job as closure-report"
}

# Every shell script: a bash shebang, or a sourced file that names its
# shell.
shellcheck_scripts() {
  local file shell_scripts=()
  for file in scripts/* scripts/checks/* cmake/build-deb contrib/*/* tests/*/*.sh; do
    [ -f "$file" ] || continue
    if head -n 1 "$file" | grep -q -e '^#!/usr/bin/env bash$' -e '^#!/bin/sh$' -e '^# shellcheck shell='; then
      shell_scripts+=("$file")
    fi
  done
  shellcheck -x "${shell_scripts[@]}"
  echo "shellcheck: ${shell_scripts[*]}: clean"
}

[ $# != 0 ] || set -- links manual var-log manual-files units shell-scripts
for name; do
  case $name in
    links) test_expect_success "README.md's and docs/'s links lead to files and manual sections" links ;;
    manual) test_expect_success "man/closure-report.1 renders without warnings" manual ;;
    var-log) test_expect_success "no document sends output to a file in /var/log" var_log ;;
    manual-files) test_expect_success "the manual page's FILES are in the .deb's table" manual_files ;;
    units) test_expect_success "the units' and the cron file's text" units ;;
    shell-scripts) test_expect_success "shellcheck on every shell script" shellcheck_scripts ;;
    *)
      echo "checks.sh: no check \"$name\"" >&2
      exit 2
      ;;
  esac
done
test_done
