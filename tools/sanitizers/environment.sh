# The sanitizers' settings for the test suite and the fuzz targets; sourced
# by tools/test-sanitize.sh and tools/fuzz.sh.
sanitizers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# intercept_tls_get_addr=0: the web engine's libraries come with the first
# page, by dlopen, so their thread-local data is allocated per thread on
# first use. The runtime's own record of those blocks (with this glibc) can
# hold a range that is not mapped, and the leak check then dies reading it
# ("Tracer caught signal 11") after every check has passed. Without the
# record the blocks are ordinary heap blocks reached from each thread's
# static data: no leak goes unreported for it, at worst one more is shown.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_odr_violation=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$sanitizers/ubsan.supp}
