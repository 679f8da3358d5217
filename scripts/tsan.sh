#!/usr/bin/env bash
# The background-loading, threading and routing tests under
# ThreadSanitizer, in build-tsan; with them the writer's and the packer's,
# whose files are coded on several threads (the packer test runs the
# zumbelo-archive of this build, built here too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
targets=(core_handles_test core_text_test fake_loading_test sdl_gfx_test sdl_sound_test
  routing_stress_test manager_test loading_test sdl_loading_test writer_test packer_test)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBELO_SANITIZE=thread -DZUMBELO_BENCH=OFF
cmake --build build-tsan -j"$(nproc)" --target "${targets[@]}" zumbelo-archive
pattern=$(IFS='|'; echo "${targets[*]}")
# Each test program's cases are registered under their suite names; select
# them through the programs' build folders.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
for t in "${targets[@]}"; do
  bin=$(find build-tsan/tests -type f -name "$t" -perm -u+x | head -n 1)
  echo "tsan: $t"
  (cd "$(dirname "$bin")" && "./$t" --gtest_brief=1)
done
echo "tsan: ${pattern//|/, } clean"
