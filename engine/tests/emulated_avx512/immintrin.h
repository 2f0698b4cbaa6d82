/*
 * Two loops carry the vector operations, one over the 64 bytes and one over the eight 64-bit
 * elements; the functions named like intrinsics mostly just pass them a lambda that computes one
 * position. Operands come by value and each result is a new vector, so no state is shared.
 * Elements are read and written with memcpy in the host's byte order, so byte 8 * i is the lowest
 * of element i only on a little-endian machine.
 */
#pragma once
// Scalar stand-ins for the AVX-512 intrinsics engine/lanes_avx512vbmi.cpp
// uses, each as its instruction is specified (byte lookups by the low six
// bits, 64-bit elements, rotations modulo 64), so that the VBMI lanes' logic
// runs on any processor (lanes_vbmi_emulated_test). Only that test includes
// this file, in place of the compiler's header.

#include <cstdint>
#include <cstring>

using __mmask64 = unsigned long long;
using __mmask8 = unsigned char;
struct __m512i {
    alignas(64) unsigned char b[64];
};

namespace emulated_avx512 {
inline std::uint64_t Element(const __m512i& v, int i) {
    std::uint64_t q;
    std::memcpy(&q, v.b + 8 * i, 8);
    return q;
}
inline void SetElement(__m512i& v, int i, std::uint64_t q) { std::memcpy(v.b + 8 * i, &q, 8); }
// A count of 0 modulo 64 is split off because the left shift would then be by 64, which C++ leaves
// undefined. A count of 68 rotates right by 4.
inline std::uint64_t Rotate(std::uint64_t q, unsigned n) { return n % 64 == 0 ? q : q >> n % 64 | q << (64 - n % 64); }
// The cast keeps the low eight bits of f's int result, which gives byte arithmetic its wraparound:
// 0 - 1 becomes 0xff.
template <class F>
inline __m512i EachByte(F f) {
    __m512i r;
    for (int i = 0; i < 64; ++i) r.b[i] = static_cast<unsigned char>(f(i));
    return r;
}
template <class F>
inline __m512i EachElement(F f) {
    __m512i r;
    for (int i = 0; i < 8; ++i) SetElement(r, i, f(i));
    return r;
}
}  // namespace emulated_avx512

inline __m512i _mm512_maskz_permutexvar_epi8(__mmask64 k, __m512i index, __m512i table) {
    return emulated_avx512::EachByte([&](int i) { return (k >> i & 1) ? table.b[index.b[i] & 63] : 0; });
}
// Each result byte is eight bits of its own element, starting at the control's bit and wrapping
// past the top: control 60 takes bits 60 to 63, then 0 to 3.
inline __m512i _mm512_maskz_multishift_epi64_epi8(__mmask64 k, __m512i control, __m512i data) {
    return emulated_avx512::EachByte([&](int i) {
        const std::uint64_t q = emulated_avx512::Element(data, i / 8);
        return (k >> i & 1) ? emulated_avx512::Rotate(q, control.b[i] & 63) & 0xff : 0;
    });
}
inline __m512i _mm512_add_epi64(__m512i a, __m512i b) {
    return emulated_avx512::EachElement(
        [&](int i) { return emulated_avx512::Element(a, i) + emulated_avx512::Element(b, i); });
}
inline __m512i _mm512_maskz_ror_epi64(__mmask8 k, __m512i a, unsigned n) {
    return emulated_avx512::EachElement(
        [&](int i) { return (k >> i & 1) ? emulated_avx512::Rotate(emulated_avx512::Element(a, i), n) : 0; });
}
// Unlike the rotation, a count of 64 or more clears the element; the test also keeps C++ from an
// undefined shift.
inline __m512i _mm512_maskz_srli_epi64(__mmask8 k, __m512i a, unsigned n) {
    return emulated_avx512::EachElement(
        [&](int i) { return (k >> i & 1) && n < 64 ? emulated_avx512::Element(a, i) >> n : 0; });
}
inline __m512i _mm512_xor_si512(__m512i a, __m512i b) {
    return emulated_avx512::EachByte([&](int i) { return a.b[i] ^ b.b[i]; });
}
inline __m512i _mm512_and_si512(__m512i a, __m512i b) {
    return emulated_avx512::EachByte([&](int i) { return a.b[i] & b.b[i]; });
}
inline __m512i _mm512_sub_epi8(__m512i a, __m512i b) {
    return emulated_avx512::EachByte([&](int i) { return a.b[i] - b.b[i]; });
}
inline __m512i _mm512_min_epu8(__m512i a, __m512i b) {
    return emulated_avx512::EachByte([&](int i) { return a.b[i] < b.b[i] ? a.b[i] : b.b[i]; });
}
inline __m512i _mm512_set1_epi8(char x) {
    return emulated_avx512::EachByte([&](int) { return x; });
}
inline __m512i _mm512_set1_epi64(long long x) {
    return emulated_avx512::EachElement([&](int) { return static_cast<std::uint64_t>(x); });
}
inline __m512i _mm512_setr_epi64(long long e0, long long e1, long long e2, long long e3, long long e4, long long e5,
                                 long long e6, long long e7) {
    const long long e[8] = {e0, e1, e2, e3, e4, e5, e6, e7};
    return emulated_avx512::EachElement([&](int i) { return static_cast<std::uint64_t>(e[i]); });
}
// The real store needs a 64-byte aligned address; memcpy accepts any, so alignment goes unchecked
// here.
inline void _mm512_store_si512(void* to, __m512i v) { std::memcpy(to, v.b, sizeof v.b); }
