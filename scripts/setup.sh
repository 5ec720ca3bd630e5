#!/usr/bin/env bash
# One script for every way in: installs what is missing, builds, then
#   setup.sh build   build only
#   setup.sh demo    prepare the demo data directory (VOLARION_DEMO, else demo/)
#   setup.sh run     prepare the demo data directory and start Volarion
#   setup.sh test    run the whole test suite
#   setup.sh sanitize  build the window walk's program with the address and undefined-behaviour
#                      sanitizers (in build-asan/) and run it
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VOLARION_BUILD:-$here/build}
what=${1:-build}

# Debian packages, by what needs them.
build_packages=(cmake ninja-build ccache mold g++ pkg-config    # the tool chain
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev                 # Qt Core, Gui, Widgets, Xml, PrintSupport, Svg
  libsqlite3-dev libicu-dev libpq-dev libzip-dev libshp-dev pxlib-dev libcurl4-openssl-dev libssl-dev)
run_packages=(qt6-translations-l10n                           # Qt's own dialogs in Czech
  xvfb xauth)                                                 # a screen where there is none (run)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev      # GoogleTest, Google Benchmark
  postgresql                                                  # the suite's private server
  poppler-utils python3                                       # printed pages read back, dBASE files read back
  desktop-file-utils                                          # the installed desktop entry checked
  openbox                                                     # window suites under a window manager
  libfaketime                                                 # the suite again a year ahead (CI)
  locales)                                                    # the Czech locale, which CI's first pass runs under
packages=("${build_packages[@]}")
case "$what" in
  run) packages+=("${run_packages[@]}") ;;
  test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
  sanitize) packages+=("${test_packages[@]}") ;;
esac

# Only the package installs and the locale need root: the rest runs as the user, so build/
# and demo/ stay the user's.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    echo "(sudo) $*"
    sudo "$@"
  else
    echo "This step needs root and there is no sudo here: run as root once: $*" >&2
    exit 1
  fi
}

# apt-get waits for a package manager that holds the lock (unattended upgrades on a fresh
# desktop) instead of failing, at most ten minutes.
apt_get() {
  local tries=0 log status
  log=$(mktemp)
  while :; do
    status=0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ] && grep -q "Could not get lock" "$log" && [ "$tries" -lt 60 ]; then
      [ "$tries" -eq 0 ] && echo "Another package manager holds the lock; waiting for it (at most 10 min)..."
      tries=$((tries + 1))
      sleep 10
      continue
    fi
    rm -f "$log"
    return "$status"
  done
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The users' locale for the tests (CI runs a pass under LANG=cs_CZ.UTF-8): compiled when
# the system lacks it.
if [ "$what" = test ] && ! grep -qix 'cs_CZ\.utf-\?8' <<<"$(locale -a 2>/dev/null)"; then
  as_root localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi

jobs=$(nproc)
werror=()
[ "${CI:-}" = true ] && werror=(-DVOLARION_WERROR=ON)
if [ "$what" = sanitize ]; then
  # Only the libraries and the one test program of the walk: a sanitizer build of everything
  # would take most of CI's time.
  build=${VOLARION_ASAN_BUILD:-$here/build-asan}
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLARION_SANITIZE=ON "${werror[@]}" >/dev/null
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$build" -j "$jobs" --target test_agendas
  cd "$build"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # the runs under the window manager stay out: the X libraries do not pass the sanitizers
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 1500 -R '^agendas/' -E '/WindowManager$'
  exit
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VOLARION_BUILD_TYPE:-Release}" "${werror[@]}" >/dev/null
# AUTOMOC misses a Q_OBJECT added to a file it already knows; make it look again.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
# run and demo build the programs they start; build and test build everything
case "$what" in
  run|demo) cmake --build "$build" -j "$jobs" --target Volarion VolarionData LockPurge StatePurge ;;
  *) cmake --build "$build" -j "$jobs" ;;
esac

demo=${VOLARION_DEMO:-$here/demo}
make_demo() {
  if [ -x "$build/bin/VolarionData" ] && [ ! -d "$demo/data/Podpora" ]; then
    "$build/bin/VolarionData" --demo "$demo"
  fi
}

case "$what" in
  build) ;;
  demo) make_demo ;;
  run)
    make_demo
    args=()
    [ -d "$demo/data/Podpora" ] && args+=("data=$demo")
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      exec xvfb-run -a "$build/bin/Volarion" "${args[@]}"
    fi
    exec "$build/bin/Volarion" "${args[@]}"
    ;;
  test)
    cd "$build"
    # one test more than cores: some wait for a child program or the server
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((jobs + 1))" --timeout 600
    ;;
  *) echo "usage: $0 [build|demo|run|test|sanitize]" >&2; exit 2 ;;
esac
