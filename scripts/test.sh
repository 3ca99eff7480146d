#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test (release preset).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --workflow --preset default
