#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# halvorne-batch never prints, so it loads neither libcups nor what libcups pulls in.
set -euo pipefail
batch=$1
libraries=$(ldd "$batch")
if grep -E 'lib(cups|gnutls|krb5|gssapi_krb5|avahi-client)\.so' <<< "$libraries"; then
    echo "FAIL: $batch loads the printing libraries above"
    exit 1
fi
echo "halvorne-batch loads $(wc -l <<< "$libraries") libraries, none for printing"
