// The single-lane compression with the vbmi digit conversions; this file alone
// is compiled for them (see engine/CMakeLists.txt).

#include <string_view>

#include "engine/compress.h"
#include "engine/single_lane.h"

namespace talvoren::single_lane {
namespace {
// A tag of this file's own, so the compression's template code compiled here
// is never merged with another file's copy built for other processors.
struct VbmiTag {};
}  // namespace

void CompressVbmi(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<HexWordOpsOf<VbmiTag>>(block_digits, kRoundConstants, state);
}

}  // namespace talvoren::single_lane
