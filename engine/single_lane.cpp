#include "engine/single_lane.h"

#include <algorithm>

#include "engine/compress.h"
#include "engine/processor.h"

namespace talvoren::single_lane {

void CompressSwar(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<HexWordOps>(block_digits, kRoundConstants, state);
}

std::span<const Conversions> AllConversions() {
    static constexpr Conversions kAll[] = {
        {"shift-and-mask", [] { return true; }, [] { return true; }, &CompressSwar},
#if defined(TALVOREN_X86_64)
        // Gather and scatter in microcode take longer than the whole
        // shift-and-mask round trip.
        {"bmi2", [] { return ThisProcessor().bmi2; }, [] { return ThisProcessor().fast_pdep; }, &CompressBmi2},
        {"vbmi", [] { return ThisProcessor().avx512vbmi && ThisProcessor().bmi2; },
         [] { return ThisProcessor().avx512vbmi && ThisProcessor().bmi2; }, &CompressVbmi},
#endif
    };
    return kAll;
}

const Conversions& ActiveConversions() {
    static const Conversions& active = [&]() -> const Conversions& {
        // The newest first. Reverse iterators, not std::views::reverse: the
        // fuzz build's clang 14 cannot compile that view with libstdc++ 12.
        const auto all = AllConversions();
        const auto fast =
            std::find_if(all.rbegin(), all.rend(), [](const Conversions& c) { return c.supported() && c.fast_here(); });
        return fast != all.rend() ? *fast : all.front();
    }();
    return active;
}

}  // namespace talvoren::single_lane
