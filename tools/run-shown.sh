# Sourced by tools/wine-run and tools/gui-test.
#
# run_shown LABEL AFTER COMMAND...: runs a Windows test program's COMMAND, its output shown as it
# comes, and answers its status. The output goes to a file, not a pipe: the Wine services a program
# starts may hold its output open after it has ended, and a pipe's reader would wait for them.
# Shown as it comes, a program stopped at its time bound still shows how far it got. AFTER (a
# command, or empty) runs once the program has ended.
#
# Every test program prints before it tests anything. One that ends at once having printed nothing
# was never started by Wine (seen, rarely, on a loaded machine): it is started once more, and says
# so; a program that printed anything stands as it ended.
run_shown() {
  local label=$1 after=$2 attempt program shown status
  shift 2
  run_shown_output=$(mktemp)
  trap 'rm -f "$run_shown_output"' EXIT
  for attempt in 1 2; do
    status=0
    "$@" > "$run_shown_output" 2>&1 &
    program=$!
    tail -n +1 -s 0.2 -f --pid="$program" "$run_shown_output" &
    shown=$!
    wait "$program" || status=$?
    wait "$shown" || true
    [ -z "$after" ] || "$after"
    [ "$status" != 0 ] && [ ! -s "$run_shown_output" ] && [ $attempt = 1 ] || break
    echo "$label ended with status $status having printed nothing (Wine did not start it); starting it once more"
  done
  return "$status"
}
