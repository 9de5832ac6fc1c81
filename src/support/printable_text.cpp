// SPDX-License-Identifier: MIT
#include "printable_text.h"

namespace {

// Past the end counts as no continuation, so a sequence cut short by the end of the text is
// refused. Callers narrow the range for a second byte whose lead byte allows fewer values.
bool Continuation(std::string_view text, size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
    if (at >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[at]);
    return c >= low && c <= high;
}

// The code point of a valid sequence of `length` bytes at `at`.
char32_t CodePoint(std::string_view text, size_t at, size_t length) {
    // The cast to unsigned char comes first because plain char may be signed; a byte from 0x80 up
    // would otherwise be sign-extended into the high bits.
    const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
        case 1: return byte(0);
        case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        // The bytes E2 82 AC give 0x2 << 12 | 0x02 << 6 | 0x2C, which is U+20AC.
        case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// C1 controls (0x80 to 0x9F) are judged by code point, since in UTF-8 they take two bytes.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits, bool upper) {
    const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += prefix;
    // Writes exactly `digits` digits, highest first: 0x1F in four digits goes through shifts 12,
    // 8, 4 and 0 and gives 001f.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t at) {
    // `at` must lie inside the text; only the bytes after it are checked against the end.
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return Continuation(text, at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;  // no surrogate
        return Continuation(text, at + 1, low, high) && Continuation(text, at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0, a second byte under 0x90 would encode a value below U+10000, which has a
        // shorter form.
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
        return Continuation(text, at + 1, low, high) && Continuation(text, at + 2) && Continuation(text, at + 3) ? 4
                                                                                                                 : 0;
    }
    return 0;
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length > 0 && !IsControl(CodePoint(text, at, length))) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        // A control character has all its bytes escaped, so U+0085 becomes \xC2\x85. An invalid
        // byte is escaped alone, and reading resumes at the very next byte.
        for (size_t i = 0; i < (length > 0 ? length : 1); ++i)
            AppendHex(out, "\\x", static_cast<unsigned char>(text[at + i]), 2, true);
        at += length > 0 ? length : 1;
    }
    return out;
}

std::string JsonStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += "\\ufffd";
            // One byte is skipped at a time, so a sequence cut after E2 82 gives two replacement
            // characters.
            ++at;
            continue;
        }
        const char32_t c = CodePoint(text, at, length);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsControl(c)) {
            // Four digits are enough, as IsControl accepts nothing above U+009F.
            AppendHex(out, "\\u", static_cast<unsigned>(c), 4, false);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}
