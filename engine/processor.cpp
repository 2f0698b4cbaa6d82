#include "engine/processor.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace talvoren {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The family as the vendors number it: the extended field adds to 15.
unsigned Family() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned base = (eax >> 8) & 0xf;
    return base == 0xf ? base + ((eax >> 20) & 0xff) : base;
}

Processor Detect() {
    // The compiler's checks also ask the OS (XGETBV) whether it saves the
    // vector registers, so a feature reported here can be used.
    __builtin_cpu_init();
    Processor p;
    p.bmi2 = __builtin_cpu_supports("bmi2");
    // Zen 1 and 2 (family 0x17 and before) run pdep/pext in microcode,
    // slower than the whole shift-and-mask conversion.
    p.fast_pdep = p.bmi2 && !(__builtin_cpu_is("amd") && Family() < 0x19);
    p.avx2 = __builtin_cpu_supports("avx2");
    p.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    p.avx512vbmi = p.avx512bw && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return p;
}
#else
Processor Detect() { return {}; }
#endif

}  // namespace

const Processor& ThisProcessor() {
    static const Processor p = Detect();
    return p;
}

}  // namespace talvoren
