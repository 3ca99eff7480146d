#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quenlith
exec ./build/default/app/quenlith "$@"
