#!/usr/bin/env bash
# Compares the interpreter benchmark of this tree with variants of it:
#   scripts/bench-variants.sh                  the guards that a command can skip, each taken out
#                                              (every patch in benchmarks/variants/: the
#                                              record bounds checks, the trace test of the
#                                              look-ahead of G_TRI1)
#   scripts/bench-variants.sh REVISION...      the core (dlist, geometry, output, plugin) as it
#                                              was at each revision, under today's benchmarks
#   scripts/bench-variants.sh FILE.patch...    any patches
# A loop of a few nanoseconds a command moves by more than a guard costs when
# its code merely lands at other addresses, so every variant is built in
# six layouts (functions aligned to 16, 32 and 64 bytes; in two shuffled
# orders, each function a section of its own, shuffled by lld with seeds 1
# and 2; and a Release build, -O3) and all builds run in turn, round after
# round. Printed: the
# fetch loop's place in each build (scripts/fetch-loop-place.py), the median
# time per task over layouts and rounds with its range and its ratio to this
# tree, and the instructions per task that callgrind counts (layout 16), and
# the median of the task's time over the floor loop's in the same run (x
# floor), with each layout's own under NoHandlerCommands.
# BENCH_FILTER picks the benchmarks, BENCH_ROUNDS the rounds (default 3),
# BENCH_LAYOUTS the layouts (default "16 32 64 shuffle-1 shuffle-2 release").
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_DIR:-build}-variants
filter=${BENCH_FILTER:-'^Interpreter/(NoHandlerCommands/4096|NestedDisplayLists/512|UnlitTriangles/run:16|LitTriangles/run:32|MixedFrame)/'}
rounds=${BENCH_ROUNDS:-3}
read -r -a layouts <<<"${BENCH_LAYOUTS:-16 32 64 shuffle-1 shuffle-2 release}"

# Files of the core that have moved, as today's path and the one before.
core_moves=(interface/plugin_interface.h:plugin/plugin_interface.h interface/window_system.h:output/window_system.h
            plugin/command_table.cpp:dlist/command_table.cpp)

scripts/install-deps.sh patch python3 valgrind lld
[ $# -gt 0 ] || set -- benchmarks/variants/*.patch
names=(this-tree)
for variant in "$@"; do
  case $variant in
    *.patch) names+=("$(basename "$variant" .patch)") ;;
    *) names+=("core@$variant") ;;
  esac
done

index=0
for name in "${names[@]}"; do
  source_dir=$root/$name/source
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  git ls-files -z | xargs -0 cp --parents -t "$source_dir"
  if [ "$index" -gt 0 ]; then
    variant=${!index}
    case $variant in
      *.patch) patch -s -d "$source_dir" -p1 <"$variant" ;;
      *)
        core=(dlist geometry output plugin)
        git cat-file -e "$variant:interface" 2>/dev/null && core+=(interface)
        git archive "$variant" "${core[@]}" | tar -x -C "$source_dir"
        # A file that the core had elsewhere then: today's path leads to it.
        for move in "${core_moves[@]}"; do
          now=${move%%:*} then=${move#*:}
          if ! git cat-file -e "$variant:$now" 2>/dev/null && git cat-file -e "$variant:$then" 2>/dev/null; then
            printf '#include "%s"\n' "$then" >"$source_dir/$now"
          fi
        done
        # The version header is generated as interface/version.h now.
        if git cat-file -e "$variant:plugin/version.h.in" 2>/dev/null; then
          printf '#include "interface/version.h"\n' >"$source_dir/plugin/version.h"
        fi
        ;;
    esac
  fi
  index=$((index + 1))
  for layout in "${layouts[@]}"; do
    case $layout in
      shuffle-*) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-ffunction-sections
                        "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -Wl,--shuffle-sections=*=${layout#shuffle-}") ;;
      release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
      *) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=-falign-functions=$layout") ;;
    esac
    cmake -S "$source_dir" -B "$root/$name/build-$layout" -DVEXTO_BUILD_TESTS=OFF "${flags[@]}" >/dev/null
    cmake --build "$root/$name/build-$layout" -j8 --target interpreter_benchmark >/dev/null
  done
done

echo "The fetch loop's place:"
for name in "${names[@]}"; do
  for layout in "${layouts[@]}"; do
    scripts/fetch-loop-place.py "$root/$name/build-$layout/benchmarks/interpreter_benchmark" |
      while IFS= read -r line; do printf '%-28s %-10s %s\n' "$name" "$layout" "${line#*: }"; done
  done
done

for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    for layout in "${layouts[@]}"; do
      "$root/$name/build-$layout/benchmarks/interpreter_benchmark" --benchmark_filter="$filter" \
        --benchmark_min_time=0.2 --benchmark_format=json >"$root/$name/times-$layout-$round.json" 2>/dev/null
    done
  done
done

python3 - "$root" "$rounds" "${layouts[*]}" "${names[@]}" <<'PYTHON'
import json, re, statistics, subprocess, sys
root, rounds, layouts, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]
times, floors = {}, {}
for name in names:
    for layout in layouts:
        for round in range(1, rounds + 1):
            with open(f"{root}/{name}/times-{layout}-{round}.json") as file:
                for run in json.load(file)["benchmarks"]:
                    benchmark = run["run_name"].removesuffix("/real_time")
                    times.setdefault(benchmark, {}).setdefault(name, []).append(run["real_time"])
                    floors.setdefault(benchmark, {}).setdefault(name, []).append(run.get("x_floor", 0))

# Instructions inside ProcessDList only (the benchmark traces its first run
# of each list outside it), per task, from callgrind's own call count.
def instructions_per_task(name, benchmark):
    out_file = f"{root}/{name}/callgrind-{benchmark.replace('/', '_')}.out"
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=ProcessDList", f"--callgrind-out-file={out_file}",
                    f"{root}/{name}/build-16/benchmarks/interpreter_benchmark", f"--benchmark_filter=^{benchmark}/",
                    "--benchmark_min_time=0.01"], capture_output=True, check=True)
    # The benchmark's calls of ProcessDList: their count and inclusive cost.
    with open(out_file) as file:
        lines = file.read().splitlines()
    ids = {m.group(1) for line in lines if (m := re.match(r"c?fn=\((\d+)\) ProcessDList$", line))}
    calls = cost = 0
    for i, line in enumerate(lines):
        m = re.match(r"cfn=\((\d+)\)", line)
        if m and m.group(1) in ids and lines[i + 1].startswith("calls="):
            calls += int(lines[i + 1].split()[0].removeprefix("calls="))
            cost += int(lines[i + 2].split()[1])
    return cost / calls

print(f"ns per task: median over {len(layouts)} layouts x {rounds} rounds [range], ratio to this tree;")
print("instructions per task (callgrind), ratio to this tree; x floor, median [range]")
print(f"{'benchmark':36}" + "".join(f"{name:>32}" for name in names))
for benchmark, by_name in times.items():
    base = statistics.median(by_name[names[0]])
    cells = []
    for name in names:
        values = by_name[name]
        median = statistics.median(values)
        cells.append(f"{median:.0f} [{min(values):.0f}-{max(values):.0f}] {median / base:.2f}")
    print(f"{benchmark:36}" + "".join(f"{cell:>32}" for cell in cells))
    counts = [instructions_per_task(name, benchmark) for name in names]
    print(f"{'':36}" + "".join(f"{count:>27.0f} {count / counts[0]:.2f}" for count in counts))
    print(f"{'':36}" + "".join(f"{f'x {statistics.median(v):.2f} [{min(v):.2f}-{max(v):.2f}]':>32}"
                               for v in (floors[benchmark][name] for name in names)))
    if benchmark.startswith("Interpreter/NoHandlerCommands"):
        # Each layout's rounds, which the layouts' order fills in turn.
        for i, layout in enumerate(layouts):
            print(f"{'  layout ' + layout:36}" + "".join(
                f"{', '.join(f'{x:.2f}' for x in floors[benchmark][name][i * rounds:(i + 1) * rounds]):>32}"
                for name in names))
PYTHON
