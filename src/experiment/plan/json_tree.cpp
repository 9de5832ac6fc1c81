// SPDX-License-Identifier: MIT
#include "plan/json_tree.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>

#include "printable_text.h"

namespace {

// The line of `offset`, counted as the parse moves forward.
class TLineCounter {
public:
    explicit TLineCounter(std::string_view bytes) : Bytes(bytes) {}
    int LineAt(size_t offset) {
        // An offset past the end is taken as the end, which gives the last line.
        offset = std::min(offset, Bytes.size());
        // Only newlines since the last call are counted, so calls that move forward cost one pass
        // over the text in all. A step back has to start again from the top.
        if (offset < Counted) {
            Counted = 0;
            Line = 1;
        }
        Line += static_cast<int>(std::count(Bytes.begin() + static_cast<std::ptrdiff_t>(Counted),
                                            Bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        Counted = offset;
        return Line;
    }

private:
    std::string_view Bytes;
    size_t Counted = 0;
    // Always 1 plus the newlines before Counted; the two must change together. A newline itself
    // belongs to the line it ends.
    int Line = 1;
};

bool ValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        // Leaving on 0 also keeps the loop from standing still.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// An escape such as \udc00 stands for half a character, which no text holds.
constexpr const char* NotUtf8 = "a text with an escape that stands for no character (half of a pair)";

// Receives the parse's events and builds the tree from them. OpenValues is the path from the root
// to the innermost open array or object, and each new value goes into the last of these. A handler
// that returns false stops the parse.
class TTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TTreeBuilder> {
public:
    TTreeBuilder(const rapidjson::StringStream& stream, TLineCounter& lines) : Stream(stream), Lines(lines) {}

    TJsonValue Root;
    // Empty unless a handler refused. ParseJsonTree uses that to tell a refusal here from a syntax
    // error.
    std::string Refusal;
    int RefusalLine = 0;

    bool Null() { return Put(Value(TJsonValue::TKind::Null)); }
    bool Bool(bool b) {
        TJsonValue v = Value(TJsonValue::TKind::Bool);
        v.Flag = b;
        return Put(std::move(v));
    }
    // The number stays as written, so no digits are lost and IsWhole can tell 1 from 1.0.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Put(Texted(TJsonValue::TKind::Number, s, n)); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        // ParseJsonTree has checked the raw bytes, but this text has its escapes decoded, which
        // can bring in new invalid sequences.
        if (!ValidUtf8(std::string_view(s, n))) return Refuse(NotUtf8);
        return Put(Texted(TJsonValue::TKind::String, s, n));
    }
    bool StartObject() { return Open(TJsonValue::TKind::Object); }
    bool StartArray() { return Open(TJsonValue::TKind::Array); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (!ValidUtf8(std::string_view(s, n))) return Refuse(NotUtf8);
        std::string key(s, n);
        // Looks only in the innermost open object, so the same key may appear again in a nested
        // one.
        if (OpenValues.back()->Find(key)) return Refuse("the key \"" + key + "\" is given twice");
        PendingKey = std::move(key);
        return true;
    }

private:
    // The line of what the parse has just read.
    int Here() const { return Lines.LineAt(Stream.Tell() == 0 ? 0 : Stream.Tell() - 1); }
    TJsonValue Value(TJsonValue::TKind kind) const {
        TJsonValue v;
        v.Kind = kind;
        v.Line = Here();
        return v;
    }
    TJsonValue Texted(TJsonValue::TKind kind, const char* s, rapidjson::SizeType n) const {
        TJsonValue v = Value(kind);
        // The length is passed on because an escape can put a NUL inside the text, where a plain C
        // string would end.
        v.Text.assign(s, n);
        return v;
    }
    bool Refuse(std::string why) {
        Refusal = std::move(why);
        RefusalLine = Here();
        return false;
    }
    // Stores the value and returns where it now lives, or null when the count is over the limit.
    // With nothing open the value is the root.
    TJsonValue* Place(TJsonValue v) {
        if (++Values > MaxJsonValues) return nullptr;
        if (OpenValues.empty()) {
            Root = std::move(v);
            return &Root;
        }
        TJsonValue& parent = *OpenValues.back();
        // Key and item are added together, so that Keys[i] names Items[i], as Find relies on.
        // Arrays get no keys.
        if (parent.Kind == TJsonValue::TKind::Object) parent.Keys.push_back(std::move(PendingKey));
        parent.Items.push_back(std::move(v));
        return &parent.Items.back();
    }
    bool Put(TJsonValue v) {
        if (!Place(std::move(v))) return Refuse("more than " + std::to_string(MaxJsonValues) + " values");
        return true;
    }
    bool Open(TJsonValue::TKind kind) {
        // Counts open arrays and objects only: at the limit plain values still fit, but another
        // bracket is refused.
        if (OpenValues.size() == MaxJsonDepth)
            return Refuse("nested more than " + std::to_string(MaxJsonDepth) + " deep");
        TJsonValue* placed = Place(Value(kind));
        if (!placed) return Refuse("more than " + std::to_string(MaxJsonValues) + " values");
        OpenValues.push_back(placed);
        return true;
    }
    bool Close() {
        OpenValues.pop_back();
        return true;
    }

    // Must be the same stream that the parse advances, as Here() reads its position for each line
    // number.
    const rapidjson::StringStream& Stream;
    TLineCounter& Lines;
    // The arrays and objects not closed yet; each is the last value of the one before it, which
    // grows no more while it is open, so the pointers stay good.
    std::vector<TJsonValue*> OpenValues;
    // One key is enough even with nesting: an object's key moves into its parent when the object
    // opens, before any inner key arrives.
    std::string PendingKey;
    size_t Values = 0;
};

}  // namespace

const TJsonValue* TJsonValue::Find(std::string_view key) const {
    // A value that is no object has no keys and so gives null. The pointer returned leads into
    // Items and is good only while this value stays unchanged.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == key) return &Items[i];
    return nullptr;
}

bool TJsonValue::IsWhole(long long lowest, long long highest, long long& value) const {
    // Goes by the way the number is written, so 1.0 and 1e3 are refused although they are whole.
    if (Kind != TKind::Number || Text.find_first_of(".eE") != std::string::npos) return false;
    // The output is written before the range is checked, so callers should use value only when the
    // result is true.
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return ec == std::errc() && end == Text.data() + Text.size() && value >= lowest && value <= highest;
}

TExpected<TJsonValue> ParseJsonTree(std::string_view bytes) {
    TLineCounter lines(bytes);
    // Looked for first, since the parse would take a NUL as the end of the text and miss what
    // follows.
    if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        return TProblem{"a NUL byte, which no JSON text holds", lines.LineAt(nul)};
    // Checked here, not by the parse: its own check reads past the end of a sequence cut short.
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) return TProblem{"a byte that is no part of valid UTF-8, which JSON is", lines.LineAt(at)};
        at += length;
    }
    const std::string text(bytes);  // the parse reads up to a NUL
    rapidjson::StringStream stream(text.c_str());
    TTreeBuilder builder(stream, lines);
    rapidjson::Reader reader;
    // Iterative, so that no nesting deepens the stack; numbers as text, read by each key's rules.
    reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, builder);
    // Asked before HasParseError, because a handler returning false is reported by the reader as
    // an error too, with a less telling message.
    if (!builder.Refusal.empty()) return TProblem{builder.Refusal, builder.RefusalLine};
    if (reader.HasParseError()) {
        // An error at the very end means the text stopped too soon: {"a":1 fails at offset 6,
        // which is its size.
        const size_t at = reader.GetErrorOffset();
        return TProblem{at >= bytes.size()
                            ? std::string("ends early (truncated?)")
                            : std::string("not JSON: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()),
                        lines.LineAt(at)};
    }
    // The move is spelled out because a member is not moved by a plain return, and the whole tree
    // would be copied.
    return std::move(builder.Root);
}

std::string JsonKindName(const TJsonValue& value) {
    switch (value.Kind) {
        case TJsonValue::TKind::Null: return "null";
        case TJsonValue::TKind::Bool: return value.Flag ? "true" : "false";
        // Numbers are quoted as written, while a text is only named by its kind, which keeps
        // messages short.
        case TJsonValue::TKind::Number: return "the number " + value.Text;
        case TJsonValue::TKind::String: return "a text";
        case TJsonValue::TKind::Array: return "a list";
        case TJsonValue::TKind::Object: return "an object";
    }
    return "a value";
}
