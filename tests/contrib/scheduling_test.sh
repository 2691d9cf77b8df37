#!/usr/bin/env bash
# The scheduled roads of the Debian package, run without root, systemd or
# cron: the cron job (contrib/cron/closure-report-cron) and the systemd
# generator (contrib/systemd/closure-report-generator) read a table of
# /etc/default/closure-report files and must run the same paths or refuse the
# same values; the cron job's log records, its mail on failure and its
# skipped runs; the alert that a failed systemd run sends.
#
# Each script is copied with its fixed places (the defaults file, its
# library's folder, the lock's folder, the mail program) moved into a scratch
# folder; the program, logger and systemctl are fakes that say how they were
# called.
#
# Usage: tests/contrib/scheduling_test.sh SOURCE-DIR
set -euo pipefail
source=$(cd "${1:?usage: scheduling_test.sh SOURCE-DIR}" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
# Failures are counted in a file: a check inside $(...) runs in a subshell.
fail() { echo "FAIL: $*" | tee -a "$t/failures" >&2; }

# The scripts with their places moved; each line replaced must be there.
place() {  # source file, copy, sed replacements...
  local from=$1 to=$2 replacement
  shift 2
  cp "$from" "$to"
  for replacement; do
    grep -q "^${replacement%%=*}=" "$to" || { echo "$from has no line ${replacement%%=*}=" >&2; exit 1; }
    sed -i "s|^${replacement%%=*}=.*|$replacement|" "$to"
  done
  chmod 0755 "$to"
}
mkdir -p "$t/lib" "$t/state" "$t/bin" "$t/exports" "$t/www/closures" "$t/generated"
cp "$source/contrib/common/closure-report-defaults" "$t/lib/"
place "$source/contrib/cron/closure-report-cron" "$t/cron" "conf=$t/default" "libdir=$t/lib" "state=$t/state"
place "$source/contrib/systemd/closure-report-generator" "$t/generator" "conf=$t/default" "libdir=$t/lib"
place "$source/contrib/systemd/closure-report-alert" "$t/alert" "sendmail=$t/bin/sendmail"

# The fakes. The program writes its arguments and TZ to a file, prints a
# message as the real one does on standard output and a note on standard
# error, and ends with the status in $t/status.
cat >"$t/bin/closure-report" <<FAKE
#!/bin/sh
printf '%s\n' "\$*" "\${TZ-unset}" >"$t/called"
echo "closure-report: $t/exports/closures.csv:3: a note"
echo "Completed successfully."
if [ -e "$t/hold" ]; then sleep 2; fi
exit \$(cat "$t/status")
FAKE
cat >"$t/bin/logger" <<FAKE
#!/bin/sh
# The message given, or every line of standard input, one record each after
# the tag.
tag=
while [ \$# -gt 0 ]; do
  case \$1 in
    -t) tag=\$2; shift ;;
    -p | -S) shift ;;
    *) break ;;
  esac
  shift
done
if [ \$# -gt 0 ]; then
  printf '%s: %s\n' "\$tag" "\$*" >>"$t/syslog"
else
  while IFS= read -r line; do printf '%s: %s\n' "\$tag" "\$line" >>"$t/syslog"; done
fi
FAKE
chmod 0755 "$t/bin/closure-report" "$t/bin/logger"
echo 0 >"$t/status"

# cron's environment: the PATH the cron file sets, the fakes first.
run_cron() { env -i PATH="$t/bin:/usr/bin:/bin" sh "$t/cron" >"$t/mail" 2>"$t/cron.err"; }

# What the cron job did with the defaults file: "run ARGS TZ", or "refused
# TEXT" with the refusal's text as its log record has it.
cron_outcome() {
  rm -f "$t/called"
  : >"$t/syslog"
  local status=0
  run_cron || status=$?
  if [ -e "$t/called" ]; then
    echo "run $(paste -sd' ' "$t/called")"
    [ "$status" = 0 ] || fail "cron job: status $status after a run that succeeded"
    [ ! -s "$t/mail" ] || fail "cron job: a run that succeeded printed (cron would mail it): $(cat "$t/mail")"
  else
    [ "$status" != 0 ] || fail "cron job: a refusal ended with status 0"
    grep -q "^closure-report: exit status $status\$" "$t/syslog" || fail "cron job: no exit status record for a refusal: $(cat "$t/syslog")"
    grep -q "^exit status $status\$" "$t/mail" || fail "cron job: a refusal was not printed for cron to mail: $(cat "$t/mail")"
    echo "refused $(sed -n 's/^closure-report: \(.*\); nothing was run$/\1/p' "$t/syslog")"
  fi
}

# What the generator made of it: "run ARGS TZ" as the service's ExecStart
# would start the program (its folders asserted: "asserts LIST-DIR
# PAGE-DIR"), or "refused TEXT" with the text it printed.
generator_outcome() {
  rm -rf "$t/generated"/*
  local err service
  err=$(sh "$t/generator" "$t/generated" "$t/early" "$t/late" 2>&1) || fail "generator: status $?"
  service="$t/generated/closure-report.service.d/50-paths.conf"
  if grep -q '^ExecStart=/bin/sh -c "cat .*/closure-report.refused >&2; exit 1"$' "$service"; then
    [ ! -e "$t/generated/closure-report.path.d/50-paths.conf" ] || fail "generator: a refused file still watched"
    # What each start of the service prints, as its ExecStart= does it.
    local said
    said=$(sh -c "$(sed -n 's/^ExecStart=\/bin\/sh -c "\(.*\)"$/\1/p' "$service")" 2>&1) && fail "generator: the refusing start ended with status 0"
    [ "closure-report-generator: ${said%; the run was not started}; closure-report.service will not start" = "$err" ] ||
      fail "generator: printed \"$err\", its service says \"$said\""
    echo "refused ${said%; the run was not started}"
    return
  fi
  [ -z "$err" ] || fail "generator: printed $err"
  local list page options tz
  list=$(sed -n 's/^Environment=.*CLOSURE_LIST=\([^ ]*\).*/\1/p' "$service")
  page=$(sed -n 's/^Environment=.*CLOSURE_PAGE=\([^ ]*\).*/\1/p' "$service")
  options=$(sed -n 's/^Environment=.*CLOSURE_REPORT_OPTIONS=\([^ ]*\).*/\1/p' "$service")
  tz=$(sed -n 's/^Environment=TZ=//p' "$service")
  echo "run ${options:+$options }$list $page ${tz:-unset}"
  echo "asserts $(sed -n 's/^AssertPathIsDirectory=//p' "$service" | paste -sd' ')" >"$t/asserts"
}

list=$t/exports/closures.csv
page=$t/www/closures/closures.html
run_default="run --missing-list=keep $list $page unset"
cr=$'\r'
tab=$'\t'
# The table: the file's text (printf's format, %L the list and %P the
# page), and what both roads must do: run (with the arguments and TZ), or
# refuse with a text that holds the words given.
rows=(
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\n|$run_default"
  "# a comment\n\n  CLOSURE_LIST=\"%L\"\nCLOSURE_PAGE='%P'\n|$run_default"
  "CLOSURE_LIST=%L$cr\nCLOSURE_PAGE=%P$cr\n|$run_default"
  "CLOSURE_LIST=%L  \nCLOSURE_PAGE=%P$tab\n|$run_default"
  "CLOSURE_LIST=/elsewhere.csv\nCLOSURE_LIST=%L\nCLOSURE_PAGE=%P\n|$run_default"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_MISSING_LIST=clear\nTZ=Europe/Berlin\n|run $list $page Europe/Berlin"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_MISSING_LIST='keep'$cr\n|$run_default"
  "CLOSURE_LIST=%L # the export\nCLOSURE_PAGE=%P\n|refuse CLOSURE_LIST is \"$list # the export\", not a full path of plain characters"
  "CLOSURE_LIST=%L;\nCLOSURE_PAGE=%P\n|refuse CLOSURE_LIST is \"$list;\", not a full path"
  "CLOSURE_LIST=\"%L\nCLOSURE_PAGE=%P\n|refuse CLOSURE_LIST is \"\"$list\", not a full path"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=\"%P' \n|refuse CLOSURE_PAGE is \"\"$page'\", not a full path"
  "CLOSURE_LIST=exports/closures.csv\nCLOSURE_PAGE=%P\n|refuse CLOSURE_LIST is \"exports/closures.csv\", not a full path"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=$t/www/100%%/closures.html\n|refuse CLOSURE_PAGE is \"$t/www/100%/closures.html\", not a full path"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=\$HOME/closures.html\n|refuse CLOSURE_PAGE is \"\$HOME/closures.html\", not a full path"
  "CLOSURE_LIST=%L\n|refuse CLOSURE_PAGE is not set"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=/closures.html\n|refuse CLOSURE_PAGE is \"/closures.html\", in /, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=/etc/closures.html\n|refuse CLOSURE_PAGE is \"/etc/closures.html\", in /etc, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=/usr/share/closures/closures.html\n|refuse in /usr/share/closures, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=$t/www/link-to-etc/closures.html\n|refuse in /etc, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_MISSING_LIST=clean\n|refuse CLOSURE_MISSING_LIST is \"clean\", neither keep nor clear"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nTZ=Europe/Berlin # local\n|refuse TZ is \"Europe/Berlin # local\""
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=\"$t/www/feeds  $t/crawl\"\n|$run_default"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=$t/www/feeds /etc\n|refuse CLOSURE_FEED_FOLDERS holds \"/etc\", /etc, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=$t/www/link-to-etc/x\n|refuse CLOSURE_FEED_FOLDERS holds \"$t/www/link-to-etc/x\", /etc/x, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=/\n|refuse CLOSURE_FEED_FOLDERS holds \"/\", /, a system folder"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=www/feeds\n|refuse CLOSURE_FEED_FOLDERS holds \"www/feeds\", not a full path"
  "CLOSURE_LIST=%L\nCLOSURE_PAGE=%P\nCLOSURE_FEED_FOLDERS=$t/www/feeds # rss\n|refuse CLOSURE_FEED_FOLDERS holds \"#\", not a full path"
)
ln -s /etc "$t/www/link-to-etc"
for row in "${rows[@]}"; do
  text=${row%%|*}
  expected=${row#*|}
  text=${text//%L/$list}
  text=${text//%P/$page}
  # shellcheck disable=SC2059  # the row's text is the format
  printf "$text" >"$t/default"
  cron=$(cron_outcome)
  generator=$(generator_outcome)
  label="defaults file $(printf '%q' "$(cat "$t/default")")"
  [ "$cron" = "$generator" ] || fail "$label: the cron job: $cron; the generator: $generator"
  case $expected in
    run*) [ "$cron" = "$expected" ] || fail "$label: expected $expected, the cron job: $cron" ;;
    refuse*)
      [[ $cron == "refused $t/default: "*"${expected#refuse }"* ]] || fail "$label: expected a refusal naming \"${expected#refuse }\", the cron job: $cron"
      ;;
  esac
done
echo "defaults files: ${#rows[@]} rows, the cron job and the generator run the same paths or refuse with the same words"

# A folder that is not there: the cron job refuses at once; the generator
# makes the service assert the folder, which systemd checks at each start.
printf 'CLOSURE_LIST=%s\nCLOSURE_PAGE=%s\n' "$t/gone/closures.csv" "$page" >"$t/default"
cron=$(cron_outcome)
[ "$cron" = "refused $t/default: CLOSURE_LIST is \"$t/gone/closures.csv\", in $t/gone, a folder that is not there" ] ||
  fail "a list in a missing folder, the cron job: $cron"
generator=$(generator_outcome)
[ "$generator $(cat "$t/asserts")" = "run --missing-list=keep $t/gone/closures.csv $page unset asserts $t/gone $t/www/closures" ] ||
  fail "a list in a missing folder, the generator: $generator, $(cat "$t/asserts")"
echo "a missing folder: the cron job refuses it, the generator asserts it"

# The feeds' folders: the service may write each (a missing one leaves it
# able to start) and nothing more; one under /home or /tmp unhides it.
printf 'CLOSURE_LIST=%s\nCLOSURE_PAGE=%s\nCLOSURE_FEED_FOLDERS=%s\n' "$list" "$page" "$t/www/feeds $t/www/link-to-etc-free" >"$t/default"
ln -sfn "$t/www/feeds" "$t/www/link-to-etc-free"
generator_outcome >/dev/null
service="$t/generated/closure-report.service.d/50-paths.conf"
[ "$(sed -n 's/^ReadWritePaths=//p' "$service" | paste -sd' ')" = "$t/www/closures -$t/www/feeds -$t/www/feeds" ] ||
  fail "the feeds' folders, links followed, are not the writable ones: $(grep ReadWritePaths "$service")"
printf 'CLOSURE_LIST=%s\nCLOSURE_PAGE=%s\nCLOSURE_FEED_FOLDERS=%s\n' "$list" "$page" "/home/wxyz/feeds /tmp/crawl" >"$t/default"
generator_outcome >/dev/null
if grep -q '^ProtectHome=\|^PrivateTmp=' "$service"; then fail "feeds in /home and /tmp are hidden from the service"; fi
printf 'CLOSURE_LIST=%s\nCLOSURE_PAGE=%s\n' "$list" "$page" >"$t/default"
generator_outcome >/dev/null
[ "$(sed -n 's/^ReadWritePaths=//p' "$service" | paste -sd' ')" = "$t/www/closures" ] ||
  fail "without feeds the service may write more than the page's folder: $(grep ReadWritePaths "$service")"
echo "the feeds' folders: writable to the service, links followed, and nothing more"

# The cron job's records: one program name each, the exit status last; a
# run that failed goes to standard output for cron to mail, with the page's
# fate; a skipped run says why and mails nothing.
printf 'CLOSURE_LIST=%s\nCLOSURE_PAGE=%s\n' "$list" "$page" >"$t/default"
: >"$t/syslog"
run_cron
printf 'closure-report: %s\n' "$t/exports/closures.csv:3: a note" "Completed successfully." "exit status 0" |
  diff -u - "$t/syslog" || fail "the cron job's records of a good run (diff above)"
[ ! -s "$t/mail" ] || fail "a good run printed for cron to mail: $(cat "$t/mail")"
echo 5 >"$t/status"
: >"$t/syslog"
run_cron || true
grep -qx 'closure-report: exit status 5' "$t/syslog" || fail "a failed run's status is not logged: $(cat "$t/syslog")"
printf '%s\n' "The scheduled run of closure-report failed; the page was not renewed." \
  "closure-report: $t/exports/closures.csv:3: a note" "Completed successfully." "exit status 5" |
  diff -u - "$t/mail" || fail "a failed run's mail (diff above)"
echo 6 >"$t/status"
run_cron || true
head -n 1 "$t/mail" | grep -qx "The scheduled run of closure-report renewed the page but could not write a feed." ||
  fail "a run whose feed failed: its mail says $(head -n 1 "$t/mail")"
grep -qx 'closure-report: exit status 6: the page was renewed, a feed was not' "$t/syslog" ||
  fail "a run whose feed failed: its record: $(cat "$t/syslog")"
echo 0 >"$t/status"
touch "$t/hold"
rm -f "$t/called"
run_cron &
for _ in $(seq 50); do [ -e "$t/called" ] && break; sleep 0.1; done
rm -f "$t/called"
: >"$t/syslog"
status=0
run_cron || status=$?
wait
rm -f "$t/hold"
[ "$status" = 75 ] || fail "a run while the last one holds the lock: status $status"
[ ! -e "$t/called" ] || fail "a run while the last one holds the lock started the program"
grep -qx "closure-report: exit status 75: skipped, the run started before is still going (it holds $t/state/cron.lock)" "$t/syslog" ||
  fail "a skipped run's record: $(cat "$t/syslog")"
[ ! -s "$t/mail" ] || fail "a skipped run printed for cron to mail: $(cat "$t/mail")"
echo "the cron job: one program name a record, a failure mailed, a skipped run said in words and not mailed"

# The alert of a failed systemd run: systemctl status goes to root by mail;
# without a mail program, an alert record and a failure.
cat >"$t/bin/systemctl" <<'FAKE'
#!/bin/sh
echo "systemctl $*"
echo "  closure-report[1]: closure-report: a note"
FAKE
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >%s/sendmail.args\ncat >%s/sent\n' "$t" "$t" >"$t/bin/sendmail"
chmod 0755 "$t/bin/systemctl" "$t/bin/sendmail"
env -i PATH="$t/bin:/usr/bin:/bin" sh "$t/alert" closure-report.service || fail "the alert: status $?"
[ "$(cat "$t/sendmail.args")" = "-t -oi" ] || fail "the alert called sendmail with: $(cat "$t/sendmail.args")"
if ! grep -qx 'To: root' "$t/sent" || ! grep -q '^Subject: closure-report: closure-report.service failed on ' "$t/sent" ||
  ! grep -qx 'systemctl status --no-pager --full --lines=30 -- closure-report.service' "$t/sent" ||
  ! grep -qx '  closure-report\[1\]: closure-report: a note' "$t/sent"; then
  fail "the alert's mail: $(cat "$t/sent")"
fi
rm "$t/bin/sendmail"
: >"$t/syslog"
if env -i PATH="$t/bin:/usr/bin:/bin" sh "$t/alert" closure-report.service; then fail "the alert without a mail program succeeded"; fi
grep -q "^closure-report: the scheduled run failed, and no mail was sent: $t/bin/sendmail is not there" "$t/syslog" ||
  fail "the alert without a mail program: $(cat "$t/syslog")"
echo "the alert of a failed systemd run: mailed to root; without a mail program, an alert record and a failure"

[ ! -s "$t/failures" ] || { echo "$(wc -l <"$t/failures") failures" >&2; exit 1; }
