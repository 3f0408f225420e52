#pragma once
// Names for the cases of a parameterised test.
#include <gtest/gtest.h>

#include <string>

namespace shmup::testing {
// Names a parameterised case after its table row's `name`.
struct CaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& row) const {
        return row.param.name;
    }
};

namespace {
// Prints a table row by its name, so that test lists show names rather than bytes.
template <class T>
    requires requires(const T& t) { t.name; }
void PrintTo(const T& row, std::ostream* os) {
    *os << row.name;
}
}  // namespace
}  // namespace shmup::testing
