# Sourced by the tools that wait for another process (tools/with-xvfb, tools/prefix-up,
# tools/screenshot-main-window, tools/wine-prefix).
#
# wait_progressing BOUND CONDITION WATCH [CAP]: runs the command CONDITION until it succeeds
# (status 0), for as long as the processes WATCH names make progress. WATCH is a command printing
# their process ids, one a line, asked anew at every look, so that processes they start count as
# they come. The bound (BOUND seconds) counts from their last sign of progress, not from the start:
# the wait gives up (status 1) once, over a whole bound, they used less than a twentieth of it in
# processor time and what progress_state prints did not change. Waiting is not free under Wine: a
# program idling with a window and its timers, its Wine server and the prefix's services used
# 2.3 to 3.3 % of a core together (64-bit), 2.7 % under the 32-bit emulation, whatever the
# machine's other work (tests/Patience.h has the figures); a working process takes what share of
# a core it is given, beside four busy loops a core a fifth of one, beside eight a ninth. One that keeps
# working without getting there is given up at the cap, CAP bounds after the start (3 when not
# given): status 2. Either way progress_why says what the wait saw.
#
# The clock and the looks are functions a caller (or a test, with a clock of its own) may
# redefine after sourcing: progress_now (milliseconds), progress_pause (one rest between
# checks), progress_cpu PID... (their processor time so far, in milliseconds) and progress_state
# (whatever else shows progress: a file's size, the windows on a display; nothing by default).

progress_now() { date +%s%3N; }
progress_pause() { sleep 0.2; }
progress_state() { :; }

# The processor time the processes used so far, in milliseconds, each with the children it has
# waited for; a process that has ended counts nothing here (wait_progressing keeps what it saw).
progress_cpu() {
  local pid ticks total=0 hz
  hz=$(getconf CLK_TCK 2>/dev/null || echo 100)
  for pid in "$@"; do
    # Fields 14 to 17 after the command's name (which may hold blanks, within parentheses).
    ticks=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 + $14 + $15 }') || ticks=
    [ -n "$ticks" ] || continue
    total=$((total + ticks * 1000 / hz))
  done
  echo "$total"
}

# The processes of a Wine prefix (its server among them): those whose environment names it.
progress_prefix_pids() {
  local prefix=${1:-${WINEPREFIX:-}} pid
  [ -n "$prefix" ] || return 0
  for pid in $(pgrep -f 'wine|\.exe' || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" && echo "$pid"
  done
  return 0
}

wait_progressing() {
  # Its own names all begin with _pw_, so that none hides a caller's variable from the functions
  # it calls.
  local _pw_bound=$(( ${1:?usage: wait_progressing BOUND CONDITION WATCH [CAP]} * 1000 ))
  local _pw_condition=${2:?usage: wait_progressing BOUND CONDITION WATCH [CAP]}
  local _pw_watch=${3:?usage: wait_progressing BOUND CONDITION WATCH [CAP]}
  local _pw_cap=$(( _pw_bound * ${4:-3} ))
  local _pw_start _pw_now _pw_pid _pw_ms _pw_used _pw_total _pw_state _pw_last_state _pw_changed_at
  local -A _pw_seen=()
  # The looks of the last bound (time and processor time), oldest first: the one just before the
  # bound's start stays as its measure.
  local -a _pw_at=() _pw_cpu=()
  _pw_start=$(progress_now)
  _pw_last_state=$(progress_state)
  _pw_changed_at=$_pw_start
  while :; do
    if "$_pw_condition"; then progress_why=; return 0; fi
    _pw_now=$(progress_now)
    for _pw_pid in $("$_pw_watch"); do
      _pw_ms=$(progress_cpu "$_pw_pid")
      [ "${_pw_seen[$_pw_pid]:-0}" -ge "$_pw_ms" ] || _pw_seen[$_pw_pid]=$_pw_ms
    done
    _pw_total=0
    for _pw_pid in "${!_pw_seen[@]}"; do _pw_total=$((_pw_total + _pw_seen[$_pw_pid])); done
    _pw_state=$(progress_state)
    if [ "$_pw_state" != "$_pw_last_state" ]; then _pw_last_state=$_pw_state; _pw_changed_at=$_pw_now; fi
    _pw_at+=("$_pw_now"); _pw_cpu+=("$_pw_total")
    while [ ${#_pw_at[@]} -gt 1 ] && [ $((_pw_at[1] + _pw_bound)) -le "$_pw_now" ]; do
      _pw_at=("${_pw_at[@]:1}"); _pw_cpu=("${_pw_cpu[@]:1}")
    done
    _pw_used=$((_pw_total - _pw_cpu[0]))
    progress_why="$_pw_used ms of processor time in the last $((_pw_now - _pw_at[0])) ms, state last changed $((_pw_now - _pw_changed_at)) ms ago, $((_pw_now - _pw_start)) ms in all"
    if [ $((_pw_now - _pw_at[0])) -ge "$_pw_bound" ] && [ "$_pw_changed_at" -le "${_pw_at[0]}" ] &&
       [ $((_pw_used * 20)) -lt "$_pw_bound" ]; then
      progress_why="no progress over the bound of $_pw_bound ms (less than 1/20 of it in processor time, as an idle program uses): $progress_why"
      return 1
    fi
    if [ $((_pw_now - _pw_start)) -ge "$_pw_cap" ]; then
      progress_why="still working, but past the cap of $_pw_cap ms: $progress_why"
      return 2
    fi
    progress_pause
  done
}
