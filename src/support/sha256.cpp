// SPDX-License-Identifier: MIT
#include "sha256.h"

#include <nettle/sha2.h>

std::string Sha256Hex(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : digest) {
        // The high half goes first, so the byte 0x0A gives "0a"; 32 digest bytes make 64
        // characters.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
