#pragma once
// How the game stores numbers: every formula is worked out in double precision and
// rounded once, when it is stored, to the type of the field that keeps it.

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace shmup {

// A float field keeps the nearest single-precision value.
inline float toFloat(double v) { return static_cast<float>(v); }

// An integer field keeps the nearest whole number, ties to even (the default rounding mode).
inline std::int32_t toInt32(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
inline std::int16_t toInt16(double v) { return static_cast<std::int16_t>(std::nearbyint(v)); }

// Stores a value into a field of type T with that type's rounding.
template <class T>
T storeAs(double v) {
    if constexpr (std::is_same_v<T, float>) {
        return toFloat(v);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return toInt32(v);
    } else {
        static_assert(std::is_same_v<T, std::int16_t>);
        return toInt16(v);
    }
}

// The game counts its arrays from 1 (star 1 to 30, hit flag 1 to 15), and so do we, so that
// an index in the code is the index people talk about.
template <class T, std::size_t N>
struct Array1 {
    T items[N]{};
    T& operator[](int i) {
        assert(i >= 1 && static_cast<std::size_t>(i) <= N);
        return items[i - 1];
    }
    const T& operator[](int i) const {
        assert(i >= 1 && static_cast<std::size_t>(i) <= N);
        return items[i - 1];
    }
    static constexpr int size() { return static_cast<int>(N); }
    bool operator==(const Array1&) const = default;
};

}  // namespace shmup
