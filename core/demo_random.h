#pragma once
// The demo generator's random draws: uniform integers in closed ranges,
// uniform doubles in [0, 1), uniform and weighted choices.
//
// The distributions are written out here instead of taken from <random>,
// whose distribution algorithms differ between standard libraries: with the
// engine (std::mt19937_64, fully specified by the standard) and these
// functions, a seed gives the same data set everywhere.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <span>

namespace palvenor {

class DemoRandom {
public:
    explicit DemoRandom(std::mt19937_64& engine) : engine_(engine) {}

    // Uniform over lo..hi, both included (lo <= hi). Unbiased: draws that fall
    // in the incomplete last block of the 64-bit range are drawn again.
    int64_t uniform_int(int64_t lo, int64_t hi);
    // Uniform over [0, 1) on the 2^53 evenly spaced doubles.
    double uniform_real();
    // Uniform index into a list of `count` (> 0) entries.
    size_t choice_index(size_t count);
    // Index i with probability weights[i] / sum(weights); weights are
    // non-negative with a positive sum.
    size_t weighted_index(std::span<const double> weights);

private:
    std::mt19937_64& engine_;
};

namespace demo_random_detail {
std::mt19937_64& process_engine();
std::mutex& process_mutex();
}  // namespace demo_random_detail

// Runs `draw(DemoRandom&)` with the process-wide generator, which is seeded
// once from the operating system's entropy. Calls are serialised, so one
// call's draws are never interleaved with another's.
template <class F>
auto with_process_random(F&& draw) {
    std::lock_guard<std::mutex> lock(demo_random_detail::process_mutex());
    DemoRandom random(demo_random_detail::process_engine());
    return draw(random);
}

}  // namespace palvenor
