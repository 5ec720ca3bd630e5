#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed programs there:
# VolarionData makes a demo data directory, Volarion starts on it up to its login window.
#   install-check.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${VOLARION_BUILD:-$here/build}}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/Volarion bin/VolarionData bin/LockPurge bin/StatePurge \
         share/applications/volarion.desktop share/icons/hicolor/scalable/apps/volarion.svg; do
  [ -e "$prefix/$f" ] || { echo "install-check: $f was not installed" >&2; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/volarion.desktop"
fi
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
export VOLARION_REGISTRY_DIR=$scratch/registry VOLARION_WORKSTATION_DIR=$scratch/workstation
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
# Run from another folder: nothing may be looked up beside the build.
cd "$scratch"
"$prefix/bin/VolarionData" --demo "$scratch/demo" --password "Demo.123" >/dev/null
[ -d "$scratch/demo/data/Podpora" ] || { echo "install-check: no demo data directory" >&2; exit 1; }
VOLARION_SMOKE=login "$prefix/bin/Volarion" "data=$scratch/demo"
"$prefix/bin/VolarionData" --help | grep -q -- '--migrate'
echo "install-check: the installed programs run from $prefix"
