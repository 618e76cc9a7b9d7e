#!/usr/bin/env bash
# Builds the editor, then makes its Debian package: build/nplank-editor_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
cd build
cpack -G DEB
ls -1 "$PWD"/nplank-editor_*.deb
