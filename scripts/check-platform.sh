#!/usr/bin/env bash
# Keeps src/platform/ the only way to the OS, so that a Windows build needs new
# *_win32.cc files there and nothing else: outside it no file under src/ includes a
# system header or calls the system, and platform's own headers include no system
# header either. Prints every offending line and exits 1.
#
# tools/sat-emulator/ is not checked: it stands where the vendor's library stands,
# builds on none of the service's code and is not shipped.
set -euo pipefail
cd "$(dirname "$0")/.."

# Files outside src/platform/ that may reach the OS, each with its reason.
allowed=(
  # Stands where a client would: a connected socket pair, and a poll on the client's
  # end to see the server's end shut down.
  src/service/request_deadline_test.cc
)

# Headers of the operating system, of its C library beyond the standard, and of the
# services that only one system has (iconv, CUPS).
system_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<((unistd|fcntl|dirent|dlfcn|signal|iconv|pwd|grp|poll|termios|netdb|spawn|syslog|langinfo|locale|strings|libgen|sched|pthread|semaphore|utime|glob|fnmatch|wordexp|ifaddrs|mntent|windows|winsock2|ws2tcpip|io|direct|process|shlobj)\.h|csignal|clocale|(sys|netinet|arpa|net|linux|cups)/[^>]*)>'
# Calls whose names mean the system wherever they stand.
system_call='(^|[^[:alnum:]_.>])(getenv|secure_getenv|setenv|unsetenv|putenv|fsync|fdatasync|fchmod|fstat|lstat|localtime|localtime_r|localtime_s|gmtime|gmtime_r|gmtime_s|mktime|timegm|tzset|clock_gettime|gettimeofday|iconv|iconv_open|iconv_close|gethostname|readlink|sysconf|setsockopt|getsockopt|getsockname|getpeername|socketpair|inet_pton|inet_ntop|getaddrinfo|setlocale|dlopen|dlsym|dlclose|fork|execv|execve|execvp|execl|execlp|waitpid|posix_spawn|sigaction|sigprocmask|pthread_sigmask|kill|getpid|getppid|getuid|geteuid|getpwuid|getrlimit|setrlimit|popen|pclose|mkstemp|mkdtemp|strcasecmp|strncasecmp|unlink|rmdir|chmod|chown|symlink|flock|ioctl|isatty|mmap|usleep|nanosleep|_exit|uname)[[:space:]]*\('
# Names that the code also uses for its own functions: a call to the system's is the
# global (::open) or standard (std::rename) one.
qualified_call='(^|[^[:alnum:]_:])(::|std::)(open|close|read|write|socket|bind|listen|accept|connect|shutdown|poll|select|pipe|dup|dup2|stat|rename|signal|raise|sleep|system)[[:space:]]*\('

outside=()
while IFS= read -r file; do
  for entry in "${allowed[@]}"; do [[ $file == "$entry" ]] && continue 2; done
  outside+=("$file")
done < <(find src -type f \( -name '*.cc' -o -name '*.h' \) ! -path 'src/platform/*' | sort)
mapfile -t platform_headers < <(find src/platform -type f -name '*.h' | sort)

# Comments are left out; a line is reported with its file and number.
offending=$(
  awk -v header="$system_header" -v call="$system_call" -v qualified="$qualified_call" '
    FNR == 1 { in_platform = FILENAME ~ /^src\/platform\// }
    {
      code = $0
      sub(/\/\/.*/, "", code)
      if (code ~ header || (!in_platform && (code ~ call || code ~ qualified)))
        print FILENAME ":" FNR ": " $0
    }' "${outside[@]}" "${platform_headers[@]}"
)
if [[ -n $offending ]]; then
  echo "$offending"
  echo "check-platform: the lines above reach the OS outside src/platform/;" \
    "put them behind a header there (or, if truly needed, in the allow-list of scripts/check-platform.sh)" >&2
  exit 1
fi
echo "check-platform: src/ reaches the OS through src/platform/ only"
