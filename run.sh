#!/usr/bin/env bash
# Builds the project and runs the updater.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tessaly_ensure_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

cat <<'TXT'
Tessaly OS Update: the protocol core is built. The updater itself is not
there yet: once it is, this command starts it with a simulated instrument
attached, shows the update window (or runs the terminal front end without a
display) and updates the instrument's OS end to end.
TXT
