// SPDX-License-Identifier: MIT
#pragma once
// Reads fixed-width fields from a fuzz input; past its end every field reads 0, so a
// short input is still a whole case.

#include <cstddef>
#include <cstdint>
#include <string_view>

class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }

    // Four bytes, least significant first.
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return w;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }

    // Whatever has not been read yet.
    std::string_view Rest() const {
        return Pos < Size ? std::string_view(reinterpret_cast<const char*>(Data + Pos), Size - Pos)
                          : std::string_view();
    }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};
