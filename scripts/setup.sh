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

packages=(cmake ninja-build ccache mold g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev sqlite3 libicu-dev libpq-dev postgresql libzip-dev libshp-dev shapelib pxlib-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick poppler-utils python3 libfaketime)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
if [ "$what" = sanitize ]; then
  # Only the libraries and the one test program of the walk: a sanitizer build of everything
  # would take most of CI's time.
  build=${VOLARION_ASAN_BUILD:-$here/build-asan}
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLARION_SANITIZE=ON >/dev/null
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$build" -j "$jobs" --target test_agendas
  cd "$build"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 1500 -R '^agendas/'
  exit
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VOLARION_BUILD_TYPE:-Release}" >/dev/null
# AUTOMOC misses a Q_OBJECT added to a file it already knows; make it look again.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$jobs"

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
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  *) echo "usage: $0 [build|demo|run|test|sanitize]" >&2; exit 2 ;;
esac
