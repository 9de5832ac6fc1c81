// SPDX-License-Identifier: MIT
#pragma once
// The SHA-256 of a file's bytes, as `sha256sum` prints it: what ties a shard to its scenario file.

#include <optional>
#include <string>
#include <string_view>

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
