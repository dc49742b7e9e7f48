# Sourced by what runs a test under Wine (tools/wine-run, tools/gui-test) and by the test scripts
# that make a Wine prefix of their own.
#
# ends_with_this_process [--spare-wine] [--prefix DIR]...: every process this one starts from
# here on ends with it, however it ends. ctest, stopping a test at its time bound, kills the test's
# process and those below it (SIGKILL, no trap runs); but Wine's server, its services and the
# programs a Windows program starts are not below it (Wine starts them detached), and they would
# stay. So they carry a mark of this process (BW_TEST_MARK, inherited by all it starts), and a
# watcher outside the process tree (tools/leftovers --after) ends every process still marked once
# this one has ended; with --prefix, every process of the prefix DIR as well, and with
# --spare-wine, it leaves the server and services of a prefix that other tests share.
ends_with_this_process() {
  local tools
  tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export BW_TEST_MARK=$$.$(date +%s%N)
  setsid -f "$tools/leftovers" --after $$ --mark "BW_TEST_MARK=$BW_TEST_MARK" "$@" </dev/null >/dev/null 2>&1 9>&-
}
