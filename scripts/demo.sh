#!/usr/bin/env bash
# Installs what is missing, builds ZKMissionReader, writes the built-in sample
# mission file and exports it raw and decoded into a fresh folder. Also writes
# a generated data folder for the two viewers and builds them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh programs
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZK_BENCHMARKS=OFF
cmake --build build-demo -j "$(nproc)" --target ZKMissionReader ZKMakeSampleMission ZKMakeSampleData ZKMapViewer ZKModelViewer

demo=build-demo/demo
rm -rf "$demo"
mkdir -p "$demo/raw" "$demo/decoded"
build-demo/tests/support/ZKMakeSampleMission "$demo/sample.mis"
build-demo/apps/mission_reader/ZKMissionReader -i "$demo/sample.mis" -o "$demo/raw/" -r -o "$demo/decoded/" -d

# The viewers look for "Data/Platform/..." below the working directory. The
# key bindings they keep there ("controls.json") survive a new run. Not
# build-demo/data, which is the build folder of the catalogue library.
data=build-demo/viewer-data
rm -rf "$data/Data"
build-demo/tests/support/ZKMakeSampleData "$data"

echo
echo "Written by ZKMissionReader into $demo:"
find "$demo/raw" "$demo/decoded" -type f | sort | while read -r file; do
    printf '%10d  %s\n' "$(stat -c %s "$file")" "$file"
done
echo
echo "Viewer data in $data; open it with: cd $data && ../apps/map_viewer/ZKMapViewer (or ../apps/model_viewer/ZKModelViewer)"
