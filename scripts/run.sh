#!/usr/bin/env bash
# Installs what is missing, builds, generates the assets, stages the game
# directory in build/stage and starts the game from it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cd build/stage
exec ./zumbelo
