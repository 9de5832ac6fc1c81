#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs pytest on the module's tests: run_pytest.sh PYTHON TEST_FILE... . pytest's status 5 (it
# collected no test) is a failure here, said so: a file whose tests vanished must not pass.
set -uo pipefail
python=$1
shift
# No cache folder in the sources (the release stage tests a clean clone).
"$python" -m pytest -p no:cacheprovider -q -rfE "$@"
status=$?
if ((status == 5)); then
    echo "FAIL: pytest collected no test in: $*"
    exit 1
fi
exit "$status"
