#!/usr/bin/env bash
# Installs what is missing, builds ZKMissionReader, writes the built-in sample
# mission file and exports it raw and decoded into a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZK_BENCHMARKS=OFF
cmake --build build-demo -j "$(nproc)" --target ZKMissionReader ZKMakeSampleMission

demo=build-demo/demo
rm -rf "$demo"
mkdir -p "$demo/raw" "$demo/decoded"
build-demo/tests/support/ZKMakeSampleMission "$demo/sample.mis"
build-demo/apps/mission_reader/ZKMissionReader -i "$demo/sample.mis" -o "$demo/raw/" -r -o "$demo/decoded/" -d

echo
echo "Written by ZKMissionReader into $demo:"
find "$demo/raw" "$demo/decoded" -type f | sort | while read -r file; do
    printf '%10d  %s\n' "$(stat -c %s "$file")" "$file"
done
