// SPDX-License-Identifier: MIT
#pragma once
// Just enough of a JSON reader to read the summary back: strict syntax, objects keep key order.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool BoolValue = false;
    double NumberValue = 0;
    std::string StringValue;
    std::vector<TJson> Items;                            // Array
    std::vector<std::pair<std::string, TJson>> Members;  // Object, in file order

    const TJson& operator[](const std::string& key) const;  // a missing key throws
};

// The value of `text`, or nothing when it is not one whole JSON value.
std::optional<TJson> ParseJson(const std::string& text);
