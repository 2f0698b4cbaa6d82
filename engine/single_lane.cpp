#include "engine/single_lane.h"

#include "engine/compress.h"
#include "hexword/processor.h"

namespace talvoren::single_lane {

void CompressSwar(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<HexWordOps>(block_digits, kRoundConstants, state);
}

std::span<const Conversions> AllConversions() {
    static constexpr Conversions kAll[] = {
        {"shift-and-mask", [] { return true; }, &CompressSwar},
#if defined(TALVOREN_X86_64)
        {"bmi2", [] { return ThisProcessor().bmi2; }, &CompressBmi2},
        {"vbmi", [] { return ThisProcessor().avx512vbmi && ThisProcessor().bmi2; }, &CompressVbmi},
#endif
    };
    return kAll;
}

const Conversions& ActiveConversions() {
    static const Conversions& active = [&]() -> const Conversions& {
        const auto all = AllConversions();
#if defined(TALVOREN_X86_64)
        const Processor& p = ThisProcessor();
        if (p.avx512vbmi && p.bmi2) return all[2];
        if (p.fast_pdep) return all[1];
#endif
        return all[0];
    }();
    return active;
}

}  // namespace talvoren::single_lane
