# Shared by the build scripts.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Parallel build (and test) jobs: NORVANE_JOBS when it is a positive number, else one per core.
jobs="$(nproc 2>/dev/null || echo 2)"
if [ -n "${NORVANE_JOBS:-}" ]; then
  if ! [[ "$NORVANE_JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "norvane: NORVANE_JOBS must be a positive number of jobs, not '$NORVANE_JOBS'" >&2
    exit 2
  fi
  jobs="$NORVANE_JOBS"
fi

# Compiler jobs: as many, but no more than memory holds. A batch of thirty-two sanitized sources takes 1.5
# to 3 GB, so a machine short of memory builds with fewer jobs than cores (2.5 GB a job) rather than swapping.
build_jobs="$jobs"
if [ -z "${NORVANE_JOBS:-}" ] && [ -r /proc/meminfo ]; then
  available_kb="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)"
  if [[ "$available_kb" =~ ^[0-9]+$ ]]; then
    by_memory=$((available_kb * 2 / (5 * 1024 * 1024)))
    [ "$by_memory" -ge 1 ] || by_memory=1
    [ "$by_memory" -ge "$build_jobs" ] || build_jobs="$by_memory"
  fi
fi

# Test jobs: two a core. Many tests spend much of their time waiting (for the virtual X server and the web
# engine, for child processes, through the soak's fixed minute), and a core left to one of them idles; on two
# cores the suite took 259 s at two jobs, 208 s at four and 200 s at six.
test_jobs=$((jobs * 2))

# Warnings stop the build in CI.
werror=OFF
if [ "${CI:-}" = "true" ]; then
  werror=ON
fi

launcher_args=()
if command -v ccache >/dev/null 2>&1; then
  launcher_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The optimized desktop as users run it (scripts/run), in build/release: without the tests and their switches.
build_release() {
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_TESTS=OFF \
    -DNORVANE_WERROR="$werror" "${launcher_args[@]}"
  cmake --build "$root/build/release" -j "$build_jobs"
}
