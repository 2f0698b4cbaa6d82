# Shared start of the talvoren-cli shell tests: the program under test as
# $cli, a scratch directory $tmp removed on exit, and fail() counting failures.
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
