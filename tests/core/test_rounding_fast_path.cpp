#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "number_format.h"

namespace palvenor {
namespace {

// The definition: print with the decimals, read back.
double reference(double value, const char* format) {
    char buf[400];
    std::snprintf(buf, sizeof buf, format, value);
    return std::strtod(buf, nullptr);
}

void expect_same(double value) {
    const double r2 = round_2(value), r1 = round_1(value);
    const double e2 = reference(value, "%.2f"), e1 = reference(value, "%.1f");
    EXPECT_TRUE(r2 == e2 && std::signbit(r2) == std::signbit(e2)) << std::hexfloat << value;
    EXPECT_TRUE(r1 == e1 && std::signbit(r1) == std::signbit(e1)) << std::hexfloat << value;
}

TEST(RoundingFastPath, AgreesWithPrintAndReadBack) {
    // Near-ties, exact ties, sums of cents, negatives, tiny and huge values.
    for (double v : {0.125, 0.375, 2.675, 1.005, 0.25, 0.35, 0.05, -0.005, -0.001, -0.0, 0.0, 99.995,
                     200 - 100.005, 1e13, 9.99999999999e12, 4503599627370495.5, 1e300, 5e-324}) {
        expect_same(v);
        expect_same(-v);
    }
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int64_t> mills(-100000000, 100000000);
    std::uniform_real_distribution<double> any(-1e7, 1e7);
    for (int i = 0; i < 200000; ++i) {
        expect_same(static_cast<double>(mills(rng)) / 1000.0);  // many exact half cents
        expect_same(any(rng));
        expect_same(0.1 * (i % 1000) + 0.2 * (i % 7) - 0.3);  // binary sums of cents
    }
}

}  // namespace
}  // namespace palvenor
