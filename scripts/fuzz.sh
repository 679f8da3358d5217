#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) in build-fuzz and
# runs each for a short fixed time on its seed corpus: every folder
# fuzz/corpus/<name>/ names a target fuzz_<name>. New inputs go to
# build-fuzz/corpus/, so the kept corpus stays as it is. Exits non-zero when
# a target crashes.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
seconds="${FUZZ_SECONDS:-20}"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZUMBELO_FUZZ=ON -DZUMBELO_SANITIZE=address,undefined -DZUMBELO_BENCH=OFF
names=()
for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
for name in "${names[@]}"; do
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  echo "fuzz_$name: ${seconds} s"
  "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/" "$work" "fuzz/corpus/$name"
done
echo "fuzz: every target ran ${seconds} s without a crash"
