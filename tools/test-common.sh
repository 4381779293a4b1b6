# Sourced by the scripts that run the suite.

# How many tests run at once: most spend their time waiting for a window, a
# page or the local server, so even a small machine runs four at once.
jobs=${KD_JOBS:-$(nproc)}
test_jobs=${KD_TEST_JOBS:-$(( jobs > 4 ? jobs : 4 ))}

# After a red run, each failed test's own verdict lines, read from ctest's
# log of the run in build folder $1. A failing test prints thousands of log
# lines; whoever reads only the end of the output still sees which check
# failed, where, and what a sanitizer said.
print_failures() {
    local log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    echo "---- failed checks ----"
    awk '
        /^[0-9]+\/[0-9]+ Testing: / { name = $3; lines = ""; next }
        /^(FAIL!|XPASS|   Loc: |Totals: )/ || /ERROR: [A-Za-z]+Sanitizer/ || /^SUMMARY: / \
            || /runtime error: / || /Received signal/ || /Timeout|Killed|Segmentation/ {
            if (length(lines) < 4000) { lines = lines "  " substr($0, 1, 300) "\n" }
        }
        /^Test [A-Z][A-Za-z ]+\.?$/ && !/^Test Passed/ { failed[name] = 1 }
        /^"[^"]+" end time: / {
            if (name in failed) { printf "%s\n%s", name, lines }
            lines = ""
        }
    ' "$log"
}
