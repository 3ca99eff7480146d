#!/usr/bin/env bash
# Installs what is missing, builds the program alone (release, in build/run: no tests, no
# benchmarks, and a new compiler's warnings left as warnings) and starts the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset run >/dev/null
cmake --build --preset run --target quenlith
exec ./build/run/program/quenlith "$@"
