#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts Quorvane.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
cmake -S . -B build -G Ninja -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build
exec assets/linux/quorvane-launcher --program build/bin/quorvane "$@"
