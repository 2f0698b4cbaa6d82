#pragma once
// The single-lane hash's block compression, once per set of digit
// conversions: shift-and-mask (hexword.h), BMI2 gather/scatter, AVX-512 VBMI
// byte permutes. Each is compiled for its own instruction set; the fastest
// the running processor has is chosen once, at the first hash.

#include <span>
#include <string_view>

#include "hexword/hexword.h"

namespace talvoren::single_lane {

// Compresses one block of 128 lowercase hex digits into state.
using CompressFn = void (*)(std::string_view block_digits, std::array<HexWord, 8>& state);

struct Conversions {
    const char* name;
    bool (*supported)();  // the processor can run it (the tests run every one)
    bool (*fast_here)();  // ... and it beats every slower set there
    CompressFn compress;
};

// Every set this build holds, the slowest first.
std::span<const Conversions> AllConversions();
// The last of AllConversions() that is fast here: VBMI, else BMI2 where pdep
// is not microcode, else shift-and-mask.
const Conversions& ActiveConversions();

// The per-file entry points behind AllConversions().
void CompressSwar(std::string_view block_digits, std::array<HexWord, 8>& state);
#if defined(TALVOREN_X86_64)
void CompressBmi2(std::string_view block_digits, std::array<HexWord, 8>& state);
void CompressVbmi(std::string_view block_digits, std::array<HexWord, 8>& state);
#endif

}  // namespace talvoren::single_lane
