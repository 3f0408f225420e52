#pragma once
// Whole numbers and window sizes as the trace runner reads them, on its command line and
// in its key file alike.

#include <charconv>
#include <stdexcept>
#include <string>

#include "printable.h"

namespace shmup {

// A bad command line or key file; the message names the problem.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
T wholeNumber(const std::string& text, const std::string& what) {
    T value{};
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(text.data(), last, value);
    if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
        throw UsageError(what + " is out of range: \"" + printable(text) + "\"");
    }
    if (text.empty() || r.ec != std::errc{} || r.ptr != last) {
        throw UsageError(what + " must be a whole number, not \"" + printable(text) + "\"");
    }
    return value;
}

// Far beyond any screen (66,666 pixels), and small enough that every coordinate fits its field.
inline constexpr long long kMaxTraceSize = 1000000;

// A window size in twips: 1 to kMaxTraceSize.
inline long long traceSize(const std::string& text, const std::string& what) {
    const auto v = wholeNumber<long long>(text, what);
    if (v <= 0)
        throw UsageError(what + " must be more than 0");
    if (v > kMaxTraceSize)
        throw UsageError(what + " must be at most " + std::to_string(kMaxTraceSize));
    return v;
}

}  // namespace shmup
