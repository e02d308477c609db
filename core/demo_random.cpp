#include "demo_random.h"

#include <array>

namespace palvenor {

int64_t DemoRandom::uniform_int(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;  // 0 means all 2^64 values
    if (span == 0) return static_cast<int64_t>(engine_());
    // 2^64 mod span: the values below it make the last block incomplete.
    const uint64_t reject_below = (0 - span) % span;
    uint64_t x = engine_();
    while (x < reject_below) x = engine_();
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + x % span);
}

double DemoRandom::uniform_real() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

size_t DemoRandom::choice_index(size_t count) {
    return static_cast<size_t>(uniform_int(0, static_cast<int64_t>(count) - 1));
}

size_t DemoRandom::weighted_index(std::span<const double> weights) {
    double total = 0.0;
    for (double w : weights) total += w;
    const double target = uniform_real() * total;
    double cumulative = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        cumulative += weights[i];
        if (target < cumulative) return i;
    }
    // Rounding in the sums can leave the target at the very top; it belongs to
    // the last entry with a weight.
    for (size_t i = weights.size(); i-- > 0;) {
        if (weights[i] > 0.0) return i;
    }
    return 0;
}

namespace demo_random_detail {

std::mt19937_64& process_engine() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::array<std::random_device::result_type, 16> words;
        for (auto& w : words) w = entropy();
        std::seed_seq seq(words.begin(), words.end());
        return std::mt19937_64(seq);
    }();
    return engine;
}

std::mutex& process_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace demo_random_detail

}  // namespace palvenor
