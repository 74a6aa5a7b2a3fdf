#!/usr/bin/env bash
# Installs what is missing, builds everything (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test, under a virtual X display
# for the GL tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh tests

# The glTF tests run the Khronos validator; install its pinned version unless
# the installed one already matches the lock file. A failed install ends the run.
validator=tests/tools/gltf-validator
if ! cmp -s "$validator/package-lock.json" "$validator/node_modules/.installed-lock.json"; then
    (cd "$validator" && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.installed-lock.json)
fi
# -O1 without debug information keeps the sanitizer build quick to compile
# and its tests quick to run.
cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 \
    -DZK_SANITIZE=ON -DBUILD_TESTING=ON -DZK_BENCHMARKS=ON
cmake --build build -j "$(nproc)"
# x11 makes a missing display fail instead of falling back to offscreen; the
# shader cache can pass a compile that the current context would reject.
export SDL_VIDEODRIVER=x11 MESA_SHADER_CACHE_DISABLE=true
# Test names hold no printed parameters, whose bytes would change with every build.
if ctest --test-dir build -N | grep -q "GetParam()"; then
    echo "Test names with printed parameters:" >&2
    ctest --test-dir build -N | grep "GetParam()" >&2
    exit 1
fi
# -noreset: the server would otherwise reset whenever its last client leaves
# and refuse a test program that connects meanwhile.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j "$(nproc)"

