#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-asan. The end-to-end runs of the real program (label e2e) are left
# to the plain build: under the sanitizers the program decodes its music
# several times slower, and their timings on a virtual X server no longer
# hold.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZUMBELO_SANITIZE=address,undefined -DZUMBELO_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -LE e2e
