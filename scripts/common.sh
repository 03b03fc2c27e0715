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

launcher_args=()
if command -v ccache >/dev/null 2>&1; then
  launcher_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
