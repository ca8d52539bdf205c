# Sourced by scripts/test and scripts/test-under-load: the native builds the suites run in, with the
# ccache arguments (scripts/lib/ccache.bash) and the time-limit scale (QRV_TEST_TIMEOUT_SCALE).

# build_native DIR CONFIGURE-ARGUMENTS...: configures and builds DIR with QRV_JOBS jobs.
build_native() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "${ccache_args[@]}" -DQRV_TEST_TIMEOUT_SCALE="${QRV_TEST_TIMEOUT_SCALE:-1}" "$@" >/dev/null
  cmake --build "$dir" -j "$QRV_JOBS"
}
release_args=(-DCMAKE_BUILD_TYPE=Release -DQRV_BUILD_TESTS=ON)
# The sanitizers' reports need the line tables and inlined frames of -g, not where each variable
# lives: without GCC's variable tracking the sanitizer build compiles in about three quarters of
# the time. -O1, as the sanitizers' own documentation suggests, takes another quarter off (on two
# cores 274 s against 376 s at -O2) and the suites take about as long.
sanitizer_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_SANITIZE=ON -DCMAKE_C_FLAGS=-fno-var-tracking
                -DCMAKE_CXX_FLAGS=-fno-var-tracking "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
                "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")
# Each build's default time limit, before scaling.
release_timeout=600
sanitizer_timeout=900
