#include "engine/lanes.h"

namespace talvoren::lanes {

std::span<const Variant> Variants() {
    static constexpr Variant kVariants[] = {
        {"portable", portable::kLanes, &portable::HashNonces},
#if defined(TALVOREN_LANES_AVX2)
        {"avx2", avx2::kLanes, &avx2::HashNonces},
#endif
#if defined(TALVOREN_LANES_AVX512)
        {"avx512", avx512::kLanes, &avx512::HashNonces},
#endif
    };
    return kVariants;
}

}  // namespace talvoren::lanes
