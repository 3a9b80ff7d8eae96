# One persistent wineserver for a run of many Windows programs, so that each starts in a
# fraction of a second. Sourced by test-all.sh and bench-all.sh:
#   zoraku_wineserver_start   starts it (or uses one that already serves the prefix)
#   zoraku_wineserver_stop    stops it again if zoraku_wineserver_start started it
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
zoraku_own_wineserver=0

zoraku_wineserver_start() {
  mkdir -p "$WINEPREFIX"  # the server starts in the prefix; wine fills it on first use
  wineserver -p </dev/null >/dev/null 2>&1
  case $? in
    0) zoraku_own_wineserver=1 ;;
    2) echo "a wineserver already serves $WINEPREFIX; using it" ;;
    *) echo "error: wineserver did not start" >&2; return 1 ;;
  esac
  # The first program of a server session starts Wine's services, which live as long as the
  # server and keep the standard streams they inherited. Started here, they hold /dev/null;
  # started by a test, they would hold CTest's output pipe open and CTest would wait forever.
  # The same run sets up a new prefix once, before programs run in parallel.
  wine wineboot </dev/null >/dev/null 2>&1 || { echo "error: wineboot failed" >&2; return 1; }
}

zoraku_wineserver_stop() {
  if [ "$zoraku_own_wineserver" -eq 1 ]; then
    wineserver -k
    zoraku_own_wineserver=0
  fi
}
