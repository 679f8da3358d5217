#!/usr/bin/env bash
# Installs what is missing, builds the game and its asset tools (only the
# stage target: the tests, benchmarks and fuzz targets are scripts/test.sh's),
# generates the assets, stages the game directory in build/stage and starts
# the game from it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target stage
cd build/stage
exec ./zumbelo
