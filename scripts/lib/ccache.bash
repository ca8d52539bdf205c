# Sourced by scripts/test and scripts/test-windows: every build of the run compiles through ccache
# when it is there (scripts/install-deps installs it), all of them into one cache that later runs,
# in this checkout or in a fresh clone elsewhere, take up again: $CCACHE_DIR when set, else
# ccache's own place ($XDG_CACHE_HOME or ~/.cache, root's home in CI), else build/ccache when there
# is no writable home. ccache_args holds the configure arguments.
ccache_args=()
if command -v ccache >/dev/null; then
  if [ -z "${CCACHE_DIR:-}" ]; then
    CCACHE_DIR=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/ccache
    if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [ ! -w "$CCACHE_DIR" ]; then CCACHE_DIR=$PWD/build/ccache; fi
  fi
  # Paths inside the checkout count relative to it, so that clones in other folders share hits.
  export CCACHE_DIR CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  ccache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
