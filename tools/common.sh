# Shared by run.sh and test.sh: set-up when needed, then configure and build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANE_BUILD_DIR:-$ROOT/build}"

corvane_setup() {
  if ! (cd "$ROOT" && sha1sum --status -c "$BUILD/.setup-stamp" 2>/dev/null); then
    "$ROOT/tools/setup.sh"
    mkdir -p "$BUILD"
    (cd "$ROOT" && sha1sum tools/packages.txt tools/setup.sh $(ls package-lock.json 2>/dev/null) > "$BUILD/.setup-stamp")
  fi
}

# corvane_build [cmake -D options...]: options given are applied to an
# existing build folder too.
corvane_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
  elif [ $# -gt 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" "$@" > /dev/null
  fi
  cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}
