#!/usr/bin/env bash
# What the guards of the fetch loop cost on valid lists. The interpreter
# benchmark is built from this tree as it is and once more with each guard
# taken out (benchmarks/variants/*.patch). A loop of a few nanoseconds a
# command moves by more than a guard costs when its code merely lands at
# other addresses, so every variant is built in three layouts (functions
# aligned to 16, 32 and 64 bytes) and all builds run in turn, round after
# round. Printed: the median time per task over layouts and rounds, its
# range, and the instructions per task that callgrind counts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_DIR:-build}-variants
filter=${BENCH_FILTER:-'^Interpreter/(NoHandlerCommands/4096|NestedDisplayLists/512|UnlitTriangles/run:16|MixedFrame)'}
rounds=${BENCH_ROUNDS:-3}
layouts=(16 32 64)

scripts/install-deps.sh patch python3 valgrind
variants=(as-built)
for patch in benchmarks/variants/*.patch; do variants+=("$(basename "$patch" .patch)"); done

for variant in "${variants[@]}"; do
  source_dir=$root/$variant/source
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  git ls-files -z | xargs -0 cp --parents -t "$source_dir"
  [ "$variant" = as-built ] || patch -s -d "$source_dir" -p1 <"benchmarks/variants/$variant.patch"
  for layout in "${layouts[@]}"; do
    cmake -S "$source_dir" -B "$root/$variant/build-$layout" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVEXTO_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="-falign-functions=$layout" >/dev/null
    cmake --build "$root/$variant/build-$layout" -j8 --target interpreter_benchmark >/dev/null
  done
done

for round in $(seq "$rounds"); do
  for variant in "${variants[@]}"; do
    for layout in "${layouts[@]}"; do
      "$root/$variant/build-$layout/benchmarks/interpreter_benchmark" --benchmark_filter="$filter" \
        --benchmark_min_time=0.2 --benchmark_format=json >"$root/$variant/times-$layout-$round.json" 2>/dev/null
    done
  done
done

# Instructions: the tasks that callgrind sees inside ProcessDList (the
# benchmark traces its first task outside it).
for variant in "${variants[@]}"; do
  valgrind --tool=callgrind --toggle-collect=ProcessDList --callgrind-out-file="$root/$variant/callgrind.out" \
    "$root/$variant/build-16/benchmarks/interpreter_benchmark" --benchmark_filter="$filter" \
    --benchmark_min_time=0.01 >/dev/null 2>&1
done

python3 - "$root" "$rounds" "${layouts[*]}" "${variants[@]}" <<'PYTHON'
import json, re, statistics, subprocess, sys
root, rounds, layouts, variants = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]
times = {}
for variant in variants:
    for layout in layouts:
        for round in range(1, rounds + 1):
            with open(f"{root}/{variant}/times-{layout}-{round}.json") as file:
                for run in json.load(file)["benchmarks"]:
                    name = run["run_name"].removesuffix("/real_time")
                    times.setdefault(name, {}).setdefault(variant, []).append(run["real_time"])

def instructions_per_task(variant):
    # Inclusive instructions of ProcessDList per call, from callgrind's own
    # call counts: the benchmarks run one after another, so this is the
    # average over them; printed per benchmark only when one is filtered.
    out = subprocess.run(["callgrind_annotate", "--threshold=100", "--tree=caller",
                          f"{root}/{variant}/callgrind.out"], capture_output=True, text=True).stdout
    total = int(re.search(r"([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", out).group(1).replace(",", ""))
    calls = int(re.search(r"RunGraphicsTask\(\) \(([\d,]+)x\)", out).group(1).replace(",", ""))
    return total / calls

print(f"ns per task: median over {len(layouts)} layouts x {rounds} rounds [range], and its ratio to as-built")
print(f"{'benchmark':36}" + "".join(f"{v:>30}" for v in variants))
for name, by_variant in times.items():
    base = statistics.median(by_variant["as-built"])
    cells = []
    for variant in variants:
        values = by_variant[variant]
        median = statistics.median(values)
        cells.append(f"{median:.0f} [{min(values):.0f}-{max(values):.0f}] {median / base:.2f}")
    print(f"{name:36}" + "".join(f"{c:>30}" for c in cells))
base = instructions_per_task("as-built")
print(f"{'instructions per task (callgrind)':36}" +
      "".join(f"{instructions_per_task(v):>22.0f} ({instructions_per_task(v) / base:.2f})" for v in variants))
PYTHON
