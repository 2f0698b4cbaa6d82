// The single-lane compression with the bmi2 digit conversions; this file alone
// is compiled for them (see engine/CMakeLists.txt).

#include <string_view>

#include "engine/compress.h"
#include "engine/single_lane.h"

namespace talvoren::single_lane {
namespace {
// A tag of this file's own, so the compression's template code compiled here
// is never merged with another file's copy built for other processors.
struct Bmi2Tag {};
}  // namespace

void CompressBmi2(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<HexWordOpsOf<Bmi2Tag>>(block_digits, kRoundConstants, state);
}

}  // namespace talvoren::single_lane
