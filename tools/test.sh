#!/usr/bin/env bash
# Builds everything, then runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
cd build
ctest --output-on-failure --timeout 600 "$@"
