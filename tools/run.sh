#!/usr/bin/env bash
# Builds everything, then starts the editor from its application folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
exec build/NPlankEditor/bin/nplank-editor "$@"
