// SPDX-License-Identifier: MIT
#pragma once
// Outside text (a file name, a line of a file, an argument) as halvorne-batch writes it: to a
// terminal without acting on it, and into JSON as valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence that starts at `text[at]`, or 0 when the byte there
// begins none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Every byte of a control character (C0, DEL, C1) and every byte that is no part of valid
// UTF-8 as \xHH (upper-case hex digits); the rest as it stands.
std::string PrintableText(std::string_view text);

// A JSON string literal: valid UTF-8 kept, each byte that is no part of valid UTF-8 replaced
// by U+FFFD (written \ufffd), and control characters written as \u00hh.
std::string JsonStringLiteral(std::string_view text);
