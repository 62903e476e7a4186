# SPDX-License-Identifier: GPL-3.0-or-later
# Named, timed steps for .ci/run (sourced, not run). Every step runs even when
# an earlier one failed, so that one fault does not hide the others; a step
# whose input is missing is skipped instead, and ci_summary ends with a table
# of every step, its time and its verdict (ok, FAILED or skipped).
#
#   ci_step NAME [--after STEP]... [--needs FILE]... [--needs-shared] [--] COMMAND [ARG...]
#
# COMMAND (often a function of the caller's) runs in a subshell under
# set -euo pipefail, so that its first failing command fails the step, with
# its output on the console below a header line. --after STEP: skipped unless
# STEP was ok. --needs FILE: skipped unless FILE exists (what an earlier step
# builds). --needs-shared: the step needs ../shared/tools, the match runner's
# source; without it the step is skipped, or FAILED when CI=true (there it
# must be present). CI_STEPS="NAME ..." (spaces or commas) runs only the steps
# named; the others show as skipped. Call ci_step as a plain command, not in
# an if or a && list: there bash would ignore set -e inside the step.

ci_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ci_names=()
ci_times=()
ci_verdicts=()
ci_notes=()
declare -A ci_verdict_of=()
ci_start=$SECONDS

# Seconds as minutes:seconds.
ci_clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

ci_step() {
  local name=$1
  shift
  local after=() needs=() shared=0
  while [ $# -gt 0 ]; do
    case $1 in
      --after) after+=("$2"); shift 2 ;;
      --needs) needs+=("$2"); shift 2 ;;
      --needs-shared) shared=1; shift ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  # A step left out by CI_STEPS is only listed in the summary.
  local selected=" ${CI_STEPS:-} "
  selected=${selected//,/ }
  if [ -n "${CI_STEPS:-}" ] && [[ $selected != *" $name "* ]]; then
    ci_record "$name" 0 skipped "not in CI_STEPS"
    return 0
  fi
  local n=$((${#ci_names[@]} + 1))
  printf '\n==== [%d] %s (%s) ====\n' "$n" "$name" "$(date +%H:%M:%S)"

  local verdict="" note="" dep file
  if [ $shared = 1 ] && [ ! -d "$ci_root/../shared/tools" ]; then
    echo "$name: needs ../shared/tools (the match runner's source), which is missing"
    if [ "${CI:-}" = true ]; then
      verdict=FAILED note="no ../shared/tools"
    else
      verdict=skipped note="no ../shared/tools"
    fi
  fi
  for dep in "${after[@]}"; do
    [ -z "$verdict" ] || break
    if [ "${ci_verdict_of[$dep]:-}" != ok ]; then
      verdict=skipped note="$dep: ${ci_verdict_of[$dep]:-not run}"
    fi
  done
  for file in "${needs[@]}"; do
    [ -z "$verdict" ] || break
    [ -e "$file" ] || verdict=skipped note="no $file"
  done

  local began=$SECONDS status
  if [ -z "$verdict" ]; then
    # Not in a condition, so that set -e holds inside; the caller's -e
    # (if any) must not end the run on the step's status.
    local caller_flags=$-
    set +e
    (
      set -euo pipefail
      "$@"
    )
    status=$?
    [[ $caller_flags != *e* ]] || set -e
    if [ $status = 0 ]; then
      verdict=ok
    else
      verdict=FAILED note="exit status $status"
    fi
  fi
  local took=$((SECONDS - began))
  printf -- '---- %s: %s%s in %s\n' "$name" "$verdict" "${note:+ ($note)}" "$(ci_clock $took)"
  ci_record "$name" $took "$verdict" "$note"
}

# ci_record NAME SECONDS VERDICT NOTE: a row of the summary.
ci_record() {
  ci_names+=("$1")
  ci_times+=("$2")
  ci_verdicts+=("$3")
  ci_notes+=("$4")
  ci_verdict_of[$1]=$3
}

# The table of every step; status 1 when any step FAILED.
ci_summary() {
  local i failed=0 skipped=0
  local steps=${CI_STEPS:-}
  printf '\n==== summary ====\n'
  printf '%-16s %7s  %-8s %s\n' step time verdict note
  for i in "${!ci_names[@]}"; do
    printf '%-16s %7s  %-8s %s\n' "${ci_names[$i]}" "$(ci_clock "${ci_times[$i]}")" \
      "${ci_verdicts[$i]}" "${ci_notes[$i]}"
    case ${ci_verdicts[$i]} in
      FAILED) failed=$((failed + 1)) ;;
      skipped) skipped=$((skipped + 1)) ;;
    esac
  done
  printf '%-16s %7s  %d FAILED, %d skipped, %d steps\n' total \
    "$(ci_clock $((SECONDS - ci_start)))" $failed $skipped ${#ci_names[@]}
  # A mistyped name must not pass for a step that ran.
  local wanted
  for wanted in ${steps//,/ }; do
    if [ -z "${ci_verdict_of[$wanted]:-}" ]; then
      echo "CI_STEPS: there is no step $wanted"
      failed=$((failed + 1))
    fi
  done
  [ $failed = 0 ]
}
