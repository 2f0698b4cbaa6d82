// Word operations three ways: on HexWord (what the hash engine uses), through
// the std::string API on hex words (fast dispatch), and on the digit-by-digit
// general path. The allocs/op counter shows heap allocations per operation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "hexword/hexword.h"

namespace {
// Constant-initialised, so it is already usable if a static initialiser elsewhere calls operator
// new before main.
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Replacement allocator that counts. Kept out of line: once inlined, GCC
// pairs the malloc with the free of a different function and warns.
__attribute__((noinline)) void* operator new(std::size_t n) {
    // Relaxed order is enough: this is only a tally, and no other data is published through it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the next line would report as out of memory, so a zero-byte
    // request asks for one byte.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Has to stay paired with the malloc in operator new; replacing one without the other would mix
// two allocators.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this sized form when it knows the object's size, so it needs the same
// free.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace talvoren;

// Must stay a power of two: indices wrap with & (kPool - 1), so 255 is followed by 0. With another
// size the mask would skip entries.
constexpr std::size_t kPool = 256;

// Built on the first call and shared afterwards. The fixed seed gives the same words on every run,
// so timings are compared on equal input.
const std::vector<HexWord>& word_pool() {
    static const std::vector<HexWord> pool = [] {
        std::mt19937 rng(42);
        std::vector<HexWord> v;
        for (std::size_t i = 0; i < kPool; ++i) v.push_back(HexWord::fromValue(static_cast<std::uint32_t>(rng())));
        return v;
    }();
    return pool;
}

// Holds the digits of word_pool() in the same order, so index i means the same value for the
// HexWord, string and general benchmarks.
const std::vector<std::string>& text_pool() {
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> v;
        for (const HexWord& w : word_pool()) v.push_back(w.str());
        return v;
    }();
    return pool;
}

// Runs op(i) for every iteration and reports the allocations it made.
template <class Op>
void run(benchmark::State& state, Op op) {
    std::size_t i = 0;
    // Read after the caller has fetched its pool and made its output object, so that setup is not
    // charged to the operation.
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        op(i);
        i = (i + 1) & (kPool - 1);
    }
    const std::uint64_t after = g_allocations.load(std::memory_order_relaxed);
    // kAvgIterations divides the difference by the iteration count, so 0 means the loop allocated
    // nothing and 1 means one allocation per call.
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
}

// ---- HexWord ---------------------------------------------------------------------

template <void (*Op)(const HexWord&, const HexWord&, HexWord&)>
void BM_HexWord_binary(benchmark::State& state) {
    const auto& w = word_pool();
    HexWord out;
    run(state, [&](std::size_t i) {
        // Pairs each word with its neighbour; the last one, 255, pairs with word 0.
        Op(w[i], w[(i + 1) & (kPool - 1)], out);
        // Makes the result count as used, so the optimiser cannot drop the operation being timed.
        benchmark::DoNotOptimize(out);
    });
}

void BM_HexWord_NOTS(benchmark::State& state) {
    const auto& w = word_pool();
    HexWord out;
    run(state, [&](std::size_t i) {
        out = NotWord(w[i]);
        benchmark::DoNotOptimize(out);
    });
}

template <void (*Op)(const HexWord&, unsigned, HexWord&)>
void BM_HexWord_count(benchmark::State& state) {
    const auto& w = word_pool();
    HexWord out;
    unsigned n = 0;
    run(state, [&](std::size_t i) {
        Op(w[i], n, out);
        benchmark::DoNotOptimize(out);
        // Steps through the counts 0 to 32, both ends included. These 33 values share no factor
        // with the 256 words, so every word meets every count within 33 * 256 = 8448 iterations.
        n = n == 32 ? 0 : n + 1;
    });
}

// ---- std::string API (fast dispatch) and the general path ---------------------------

using BinaryText = void (*)(std::string_view, std::string_view, std::string&);
using UnaryText = void (*)(std::string_view, std::string&);
using CountText = void (*)(std::string_view, double, std::string&);

// The operation is a template argument, not a runtime pointer, so the call target is fixed at
// compile time.
template <BinaryText Op>
void BM_Text_binary(benchmark::State& state) {
    const auto& t = text_pool();
    // Starts at full word length and is reused by every iteration, so the loop measures writing
    // into a string that already has room for eight digits.
    std::string out = "00000000";
    run(state, [&](std::size_t i) {
        Op(t[i], t[(i + 1) & (kPool - 1)], out);
        benchmark::DoNotOptimize(out.data());
    });
}

template <UnaryText Op>
void BM_Text_unary(benchmark::State& state) {
    const auto& t = text_pool();
    std::string out = "00000000";
    run(state, [&](std::size_t i) {
        Op(t[i], out);
        benchmark::DoNotOptimize(out.data());
    });
}

template <CountText Op>
void BM_Text_count(benchmark::State& state) {
    const auto& t = text_pool();
    std::string out = "00000000";
    // A double because the text functions take their count that way; whole numbers this small are
    // exact, so the comparison with 32 below is reliable.
    double n = 0;
    run(state, [&](std::size_t i) {
        Op(t[i], n, out);
        benchmark::DoNotOptimize(out.data());
        n = n == 32 ? 0 : n + 1;
    });
}

// The result is a plain number, so there is no output string to prepare or reuse.
template <double (*Op)(std::string_view)>
void BM_Text_HexToDec(benchmark::State& state) {
    const auto& t = text_pool();
    run(state, [&](std::size_t i) { benchmark::DoNotOptimize(Op(t[i])); });
}

template <void (*Op)(double, std::string&)>
void BM_Text_DecToHex(benchmark::State& state) {
    const auto& w = word_pool();
    std::string out = "00000000";
    run(state, [&](std::size_t i) {
        // Every 32-bit value is exact in a double, so the conversion loses nothing.
        Op(static_cast<double>(w[i].value()), out);
        benchmark::DoNotOptimize(out.data());
    });
}

// These wrappers give the value-returning HexWord functions the output-parameter shape the
// templates expect; the argument types pick the HexWord overloads.
void HexWordXORS(const HexWord& a, const HexWord& b, HexWord& o) { o = XorWords(a, b); }
void HexWordANDS(const HexWord& a, const HexWord& b, HexWord& o) { o = AndWords(a, b); }
void HexWordADDS(const HexWord& a, const HexWord& b, HexWord& o) { o = AddWords(a, b); }
void HexWordRotate(const HexWord& a, unsigned n, HexWord& o) { o = RightRotate(a, n); }
void HexWordShift(const HexWord& a, unsigned n, HexWord& o) { o = RightShift(a, n); }

// Same names as above, but string_view arguments and an output string select the text overloads.
void TextXORS(std::string_view a, std::string_view b, std::string& o) { XorWords(a, b, o); }
void TextANDS(std::string_view a, std::string_view b, std::string& o) { AndWords(a, b, o); }
void TextADDS(std::string_view a, std::string_view b, std::string& o) { AddWords(a, b, o); }
void TextNOTS(std::string_view a, std::string& o) { NotWord(a, o); }
void TextRotate(std::string_view a, double n, std::string& o) { RightRotate(a, n, o); }
void TextShift(std::string_view a, double n, std::string& o) { RightShift(a, n, o); }
double TextHexToDec(std::string_view t) { return HexToDec(t); }
void TextDecToHex(double v, std::string& o) { DecToHex(v, o); }

}  // namespace

// The part after the slash is the same in all three groups, so a filter on it, such as XORS, shows
// the three ways side by side.
BENCHMARK(BM_HexWord_binary<HexWordXORS>)->Name("HexWord/XORS");
BENCHMARK(BM_HexWord_binary<HexWordANDS>)->Name("HexWord/ANDS");
BENCHMARK(BM_HexWord_NOTS)->Name("HexWord/NOTS");
BENCHMARK(BM_HexWord_count<HexWordRotate>)->Name("HexWord/RightRotate");
BENCHMARK(BM_HexWord_count<HexWordShift>)->Name("HexWord/RightShift");
BENCHMARK(BM_HexWord_binary<HexWordADDS>)->Name("HexWord/ADDS");

BENCHMARK(BM_Text_binary<TextXORS>)->Name("String/XORS");
BENCHMARK(BM_Text_binary<TextANDS>)->Name("String/ANDS");
BENCHMARK(BM_Text_unary<TextNOTS>)->Name("String/NOTS");
BENCHMARK(BM_Text_count<TextRotate>)->Name("String/RightRotate");
BENCHMARK(BM_Text_count<TextShift>)->Name("String/RightShift");
BENCHMARK(BM_Text_binary<TextADDS>)->Name("String/ADDS");
BENCHMARK(BM_Text_HexToDec<TextHexToDec>)->Name("String/HexToDec");
BENCHMARK(BM_Text_DecToHex<TextDecToHex>)->Name("String/DecToHex");

// The general functions are passed without wrappers; the template parameter's type checks, or
// selects, the signature.
BENCHMARK(BM_Text_binary<general::XorWords>)->Name("General/XORS");
BENCHMARK(BM_Text_binary<general::AndWords>)->Name("General/ANDS");
BENCHMARK(BM_Text_unary<general::NotWord>)->Name("General/NOTS");
BENCHMARK(BM_Text_count<general::RightRotate>)->Name("General/RightRotate");
BENCHMARK(BM_Text_count<general::RightShift>)->Name("General/RightShift");
BENCHMARK(BM_Text_binary<general::AddWords>)->Name("General/ADDS");
BENCHMARK(BM_Text_HexToDec<general::HexToDec>)->Name("General/HexToDec");
BENCHMARK(BM_Text_DecToHex<general::DecToHex>)->Name("General/DecToHex");

BENCHMARK_MAIN();
