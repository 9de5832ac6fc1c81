// SPDX-License-Identifier: MIT
#include "tiny_json.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace {

// Parses a text into a TJson tree by recursive descent. ParseJson starts one reader on the text,
// Value picks a parser by the next character, and the array and object parsers call Value again
// for what they hold. Pos is the cursor they share and it only moves forward. A false return
// leaves Pos and the half-filled output where they stood, so a caller has to give up at the first
// false, as ParseJson does. The text is held by reference and must outlive the reader.
class TReader {
public:
    explicit TReader(const std::string& text) : Text(text) {}

    bool Value(TJson& out) {
        Space();
        if (Pos >= Text.size()) return false;
        const char c = Text[Pos];
        if (c == '{') return ObjectValue(out);
        if (c == '[') return ArrayValue(out);
        if (c == '"') {
            out.Kind = TJson::String;
            return StringValue(out.StringValue);
        }
        if (Word("null")) return out.Kind = TJson::Null, true;
        if (Word("true")) return out.Kind = TJson::Bool, out.BoolValue = true, true;
        if (Word("false")) return out.Kind = TJson::Bool, out.BoolValue = false, true;
        // Anything else has to be a number; a stray character such as x has no digit and fails
        // there.
        return NumberValue(out);
    }
    // White space may follow the value, but nothing else: for "1 2" Pos stops at 2 while the size
    // is 3.
    bool AtEnd() {
        Space();
        return Pos == Text.size();
    }

private:
    void Space() {
        while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\n' || Text[Pos] == '\r' || Text[Pos] == '\t'))
            ++Pos;
    }
    // Moves Pos only on a match, so Value can try one word after another. A text that ends early,
    // such as "nu", compares unequal. What follows the word is left to the caller: the x of
    // "nullx" fails at AtEnd or where a comma or bracket is due.
    bool Word(const char* w) {
        const std::string s(w);
        if (Text.compare(Pos, s.size(), s) != 0) return false;
        Pos += s.size();
        return true;
    }
    bool NumberValue(TJson& out) {
        // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t start = Pos;
        if (Pos < Text.size() && Text[Pos] == '-') ++Pos;
        const auto digits = [&] {
            const size_t from = Pos;
            while (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos]))) ++Pos;
            return Pos - from;
        };
        // A leading zero stands alone: "01" ends after the 0, and the 1 left over is refused by
        // the caller.
        if (Pos < Text.size() && Text[Pos] == '0')
            ++Pos;
        else if (digits() == 0)
            return false;
        if (Pos < Text.size() && Text[Pos] == '.') {
            ++Pos;
            if (digits() == 0) return false;
        }
        if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
            ++Pos;
            if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) ++Pos;
            if (digits() == 0) return false;
        }
        out.Kind = TJson::Number;
        // The span already fits the grammar, so what can still fail here is the range: 1e999 gives
        // an error code and no value.
        const auto r = std::from_chars(Text.data() + start, Text.data() + Pos, out.NumberValue);
        return r.ec == std::errc() && r.ptr == Text.data() + Pos;
    }
    // Expects Pos on the opening quote and leaves it after the closing one. It appends, so out
    // must come in empty.
    bool StringValue(std::string& out) {
        ++Pos;  // the opening quote
        while (Pos < Text.size()) {
            const char c = Text[Pos++];
            if (c == '"') return true;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (Pos >= Text.size()) return false;
            const char e = Text[Pos++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (Pos + 4 > Text.size()) return false;
                    unsigned code = 0;
                    // Parsing stops at the first character that is no hex digit, so the pointer
                    // check demands four of them: 0041 gives A, 41 and a quote fail.
                    const auto r = std::from_chars(Text.data() + Pos, Text.data() + Pos + 4, code, 16);
                    if (r.ptr != Text.data() + Pos + 4 || code > 0x7f) return false;  // ASCII is all the summary needs
                    out += static_cast<char>(code);
                    Pos += 4;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool ArrayValue(TJson& out) {
        out.Kind = TJson::Array;
        ++Pos;
        Space();
        // The empty array is settled before the loop, so after a comma a value is required and
        // "[1,]" fails.
        if (Pos < Text.size() && Text[Pos] == ']') return ++Pos, true;
        for (;;) {
            TJson item;
            if (!Value(item)) return false;
            out.Items.push_back(std::move(item));
            Space();
            if (Pos >= Text.size()) return false;
            if (Text[Pos] == ']') return ++Pos, true;
            if (Text[Pos++] != ',') return false;
        }
    }
    bool ObjectValue(TJson& out) {
        out.Kind = TJson::Object;
        ++Pos;
        Space();
        if (Pos < Text.size() && Text[Pos] == '}') return ++Pos, true;
        for (;;) {
            Space();
            std::string key;
            if (Pos >= Text.size() || Text[Pos] != '"' || !StringValue(key)) return false;
            Space();
            if (Pos >= Text.size() || Text[Pos++] != ':') return false;
            TJson value;
            if (!Value(value)) return false;
            for (const auto& m : out.Members)
                if (m.first == key) return false;  // a key twice
            out.Members.emplace_back(std::move(key), std::move(value));
            Space();
            if (Pos >= Text.size()) return false;
            if (Text[Pos] == '}') return ++Pos, true;
            if (Text[Pos++] != ',') return false;
        }
    }

    const std::string& Text;
    size_t Pos = 0;
};

}  // namespace

// Searches in file order and returns a reference into Members, good while this object lives
// unchanged. A value that is no object has no members, so it throws too.
const TJson& TJson::operator[](const std::string& key) const {
    for (const auto& m : Members)
        if (m.first == key) return m.second;
    throw std::out_of_range("no key " + key);
}

std::optional<TJson> ParseJson(const std::string& text) {
    TReader reader(text);
    TJson value;
    if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
    return value;
}
