#pragma once
// What the running processor and operating system support, read once at run
// time; nothing about the processor is decided when the program is built.
// Every answer is false off x86-64.

namespace talvoren {

struct Processor {
    bool bmi2 = false;       // pdep/pext
    bool fast_pdep = false;  // ... and not run in microcode (AMD before Zen 3 is)
    bool avx2 = false;
    bool avx512bw = false;    // with AVX-512F, and the OS saves the registers
    bool avx512vbmi = false;  // with AVX-512VL and BW: byte permutes on 128-bit registers
};

const Processor& ThisProcessor();

}  // namespace talvoren
