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

# corvane_configure [cmake -D options...]: options given are applied to an
# existing build folder too.
corvane_configure() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
  elif [ $# -gt 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" "$@" > /dev/null
  fi
}

# corvane_build [cmake -D options...]: everything, test programs included.
corvane_build() {
  corvane_configure "$@"
  cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# corvane_build_program: the program and what it reads at run time (its data
# folder is a dependency of the target), none of the test programs, so a first
# start waits for about a third of the whole build.
corvane_build_program() {
  corvane_configure
  cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target corvane
}
