# shellcheck shell=bash
# Sourced by the shell checks (scripts/check-packages, tests/docs/checks.sh):
# named checks in the manner of git's t/test-lib.sh. Each check runs in a
# subshell of its own, so that a failure ends that check only; it prints
# "ok N - TITLE" or "not ok N - TITLE", or "ok N # skip TITLE (missing ...)"
# when something it needs is not here, and the run goes on to the end.
#
#   test_set_prereq NAME              NAME is here (checks that need it run)
#   test_missing_prereq NAME WHY      NAME is not, and why (said at each skip)
#   test_have_prereq NAME[,NAME...]   true when every one is here
#   test_expect_success [PREREQS] TITLE BODY
#                                     runs BODY (evaluated, errexit on); the
#                                     check passes when it ends with status 0
#   test_when_finished COMMAND        in a check: run COMMAND when the check
#                                     ends, passed or failed (last first); a
#                                     COMMAND that fails fails the check
#   test_atexit COMMAND               run COMMAND when the whole run ends: for
#                                     what several checks share (last first)
#   test_done                         the failed checks' titles and the line
#                                     "N passed, N failed, N skipped"; its
#                                     status is 1 when a check failed
#
# Prerequisites and the commands for the end are kept in files, since the
# checks that set them run in subshells.

checklib_dir=$(mktemp -d "${TMPDIR:-/tmp}/checklib.XXXXXX")
mkdir "$checklib_dir/prereq"
: >"$checklib_dir/atexit"
test_count=0
test_passed=0
test_failed=0
test_skipped=0
test_failures=()

# The commands test_atexit recorded, last first; then the library's folder.
checklib_atexit() {
  local command
  while IFS= read -r command; do
    eval "$command" || echo "checklib: at the end, failed: $command" >&2
  done < <(tac "$checklib_dir/atexit")
  rm -rf "$checklib_dir"
}
trap checklib_atexit EXIT

test_set_prereq() {
  rm -f "$checklib_dir/prereq/$1.missing"
  : >"$checklib_dir/prereq/$1"
}

test_missing_prereq() {
  rm -f "$checklib_dir/prereq/$1"
  printf '%s' "$2" >"$checklib_dir/prereq/$1.missing"
}

test_have_prereq() {
  local name names
  IFS=, read -ra names <<<"$1"
  for name in "${names[@]}"; do
    [ -e "$checklib_dir/prereq/$name" ] || return 1
  done
}

# What is missing of PREREQS, with the reasons given: "WINE: wine is not
# installed, DEB". Nothing when every one is here.
checklib_missing() {
  local name names missing=()
  IFS=, read -ra names <<<"$1"
  for name in "${names[@]}"; do
    [ ! -e "$checklib_dir/prereq/$name" ] || continue
    if [ -s "$checklib_dir/prereq/$name.missing" ]; then
      missing+=("$name: $(cat "$checklib_dir/prereq/$name.missing")")
    else
      missing+=("$name")
    fi
  done
  local IFS=';'
  printf '%s' "${missing[*]}" | sed 's/;/; /g'
}

test_atexit() { printf '%s\n' "$*" >>"$checklib_dir/atexit"; }

# Inside a check's subshell: COMMAND runs when the check ends.
test_when_finished() { checklib_cleanup="$*; ${checklib_cleanup:-}"; }

# The EXIT trap of a check's subshell: its cleanups, whose failure fails
# the check.
checklib_finish() {
  local status=$?
  if [ -n "${checklib_cleanup:-}" ]; then
    if ! (set +e; eval "$checklib_cleanup"); then
      echo "checklib: the check's cleanup failed: $checklib_cleanup" >&2
      [ "$status" != 0 ] || status=1
    fi
  fi
  exit "$status"
}

test_expect_success() {
  local prereqs=
  if [ $# = 3 ]; then
    prereqs=$1
    shift
  fi
  local title=$1 body=$2 missing status errexit=
  test_count=$((test_count + 1))
  if [ -n "$prereqs" ]; then
    missing=$(checklib_missing "$prereqs")
    if [ -n "$missing" ]; then
      echo "ok $test_count # skip $title (missing $missing)"
      test_skipped=$((test_skipped + 1))
      return 0
    fi
  fi
  # errexit holds inside the check only when the subshell is not tested
  # (as by if or ||): run it plainly with errexit off out here.
  case $- in *e*) errexit=yes ;; esac
  set +e
  (
    checklib_cleanup=
    trap checklib_finish EXIT
    set -e
    eval "$body"
  )
  status=$?
  [ -z "$errexit" ] || set -e
  if [ "$status" = 0 ]; then
    echo "ok $test_count - $title"
    test_passed=$((test_passed + 1))
  else
    echo "not ok $test_count - $title"
    test_failed=$((test_failed + 1))
    test_failures+=("$test_count - $title")
  fi
  return 0
}

test_done() {
  if [ "$test_failed" != 0 ]; then
    echo
    echo "failed:"
    printf '  not ok %s\n' "${test_failures[@]}"
  fi
  echo "$test_passed passed, $test_failed failed, $test_skipped skipped"
  [ "$test_failed" = 0 ]
}
