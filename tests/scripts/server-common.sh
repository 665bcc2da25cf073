# Shared by the test-server scripts (sourced): stopping a process by its pid file, and
# the "start ENV_FILE | stop" command line.

# Ends the process named in PID_FILE, waiting up to 5 s for it to go.
stop_pid_file() {
  local pid_file=$1
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

# Runs the script's start or stop function.
dispatch() {
  case "${1:-}" in
    start) start "${2:?env file}" ;;
    stop) stop ;;
    *) echo "usage: $0 start ENV_FILE | stop" >&2; exit 2 ;;
  esac
}
