// SPDX-License-Identifier: MIT
#include "mersenne_block.h"

#include <algorithm>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define HALVORNE_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

// The constants of MT19937: n = 624 words, the middle word m = 397 ahead, the twist matrix
// and the tempering masks.
constexpr size_t N = TMersenneBlock::BlockWords;
constexpr size_t M = 397;
constexpr size_t Wrap = N - M;  // 227: from here on the word m ahead is one already twisted
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7fffffffu;
constexpr uint32_t Matrix = 0x9908b0dfu;
constexpr uint32_t TemperB = 0x9d2c5680u;
constexpr uint32_t TemperC = 0xefc60000u;

uint32_t TwistWord(uint32_t word, uint32_t next, uint32_t ahead) {
    const uint32_t y = (word & UpperMask) | (next & LowerMask);
    return ahead ^ (y >> 1) ^ ((0u - (y & 1u)) & Matrix);
}

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & TemperB;
    y ^= (y << 15) & TemperC;
    y ^= y >> 18;
    return y;
}

// Word i of the new state, for any i, and its output unless `out` is null (a block passed
// over unread).
void TwistOne(uint32_t* s, uint32_t* out, size_t i) {
    const uint32_t ahead = i < Wrap ? s[i + M] : s[i - Wrap];
    s[i] = TwistWord(s[i], s[(i + 1) % N], ahead);
    if (out) out[i] = Temper(s[i]);
}

void TwistPortable(uint32_t* s, uint32_t* out) {
    size_t i = 0;
    for (; i < Wrap; ++i) s[i] = TwistWord(s[i], s[i + 1], s[i + M]);
    for (; i < N - 1; ++i) s[i] = TwistWord(s[i], s[i + 1], s[i - Wrap]);
    s[N - 1] = TwistWord(s[N - 1], s[0], s[M - 1]);
    if (out)
        for (i = 0; i < N; ++i) out[i] = Temper(s[i]);
}

#ifdef HALVORNE_X86_KERNELS

// Words i to i+3 at once. Word i needs the old word i+1 (not yet overwritten: the block
// stores words i..i+3 after loading) and word i+m, which for i at or beyond 227 is word
// i-227 of the new state, twisted at least 227 words earlier; so no block may read across
// word 623 to 0, and the scalar tails take the words where that would happen.
__m128i TwistSse2(__m128i word, __m128i next, __m128i ahead) {
    const __m128i y = _mm_or_si128(_mm_and_si128(word, _mm_set1_epi32(static_cast<int>(UpperMask))),
                                   _mm_and_si128(next, _mm_set1_epi32(static_cast<int>(LowerMask))));
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
    const __m128i mag = _mm_and_si128(odd, _mm_set1_epi32(static_cast<int>(Matrix)));
    return _mm_xor_si128(_mm_xor_si128(ahead, _mm_srli_epi32(y, 1)), mag);
}

__m128i TemperSse2(__m128i y) {
    y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7), _mm_set1_epi32(static_cast<int>(TemperB))));
    y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15), _mm_set1_epi32(static_cast<int>(TemperC))));
    return _mm_xor_si128(y, _mm_srli_epi32(y, 18));
}

[[gnu::always_inline]] inline void TwistSse2Block(uint32_t* s, uint32_t* out, size_t i, size_t aheadFrom) {
    const auto at = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i v = TwistSse2(at(s + i), at(s + i + 1), at(s + aheadFrom));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), v);
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), TemperSse2(v));
}

void TwistSse2All(uint32_t* s, uint32_t* out) {
    size_t i = 0;
    for (; i + 4 <= Wrap; i += 4) TwistSse2Block(s, out, i, i + M);
    for (; i < Wrap; ++i) TwistOne(s, out, i);
    for (; i + 4 <= N - 1; i += 4) TwistSse2Block(s, out, i, i - Wrap);
    for (; i < N; ++i) TwistOne(s, out, i);
}

__attribute__((target("avx2"))) __m256i TwistAvx2(__m256i word, __m256i next, __m256i ahead) {
    const __m256i y = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(static_cast<int>(UpperMask))),
                                      _mm256_and_si256(next, _mm256_set1_epi32(static_cast<int>(LowerMask))));
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const __m256i mag = _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(Matrix)));
    return _mm256_xor_si256(_mm256_xor_si256(ahead, _mm256_srli_epi32(y, 1)), mag);
}

__attribute__((target("avx2"))) __m256i TemperAvx2(__m256i y) {
    y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 7), _mm256_set1_epi32(static_cast<int>(TemperB))));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 15), _mm256_set1_epi32(static_cast<int>(TemperC))));
    return _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) void TwistAvx2Block(uint32_t* s, uint32_t* out, size_t i, size_t aheadFrom) {
    // (No lambda here: it would not take on the function's target.)
    const __m256i v = TwistAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + aheadFrom)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), v);
    if (out) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), TemperAvx2(v));
}

__attribute__((target("avx2"))) void TwistAvx2All(uint32_t* s, uint32_t* out) {
    size_t i = 0;
    for (; i + 8 <= Wrap; i += 8) TwistAvx2Block(s, out, i, i + M);
    for (; i + 4 <= Wrap; i += 4) TwistSse2Block(s, out, i, i + M);
    for (; i < Wrap; ++i) TwistOne(s, out, i);
    for (; i + 8 <= N - 1; i += 8) TwistAvx2Block(s, out, i, i - Wrap);
    for (; i + 4 <= N - 1; i += 4) TwistSse2Block(s, out, i, i - Wrap);
    for (; i < N; ++i) TwistOne(s, out, i);
}

#endif

using TTwist = void (*)(uint32_t*, uint32_t*);

TTwist TwistOf(TMersenneKernel kernel) {
    switch (kernel) {
#ifdef HALVORNE_X86_KERNELS
        case TMersenneKernel::Sse2: return TwistSse2All;
        case TMersenneKernel::Avx2: return TwistAvx2All;
#endif
        default: return TwistPortable;
    }
}

}  // namespace

bool MersenneKernelRuns(TMersenneKernel kernel) {
    switch (kernel) {
        case TMersenneKernel::Portable:
#ifdef HALVORNE_X86_KERNELS
        case TMersenneKernel::Sse2:
#endif
            return true;
#ifdef HALVORNE_X86_KERNELS
        // Also checks that the system saves the 256-bit registers.
        case TMersenneKernel::Avx2:
            __builtin_cpu_init();  // may be asked before the library's own start-up has run it
            return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

TMersenneKernel BestMersenneKernel() {
    static const TMersenneKernel best = [] {
        for (const auto k : {TMersenneKernel::Avx2, TMersenneKernel::Sse2})
            if (MersenneKernelRuns(k)) return k;
        return TMersenneKernel::Portable;
    }();
    return best;
}

const char* MersenneKernelName(TMersenneKernel kernel) {
    switch (kernel) {
        case TMersenneKernel::Portable: return "portable";
        case TMersenneKernel::Sse2: return "sse2";
        case TMersenneKernel::Avx2: return "avx2";
    }
    return "?";
}

TMersenneBlock::TMersenneBlock(uint32_t seed, TMersenneKernel kernel)
    : KernelUsed(MersenneKernelRuns(kernel) ? kernel : TMersenneKernel::Portable), Twist(TwistOf(KernelUsed)) {
    Seed(seed);
}

void TMersenneBlock::Seed(uint32_t seed) {
    State[0] = seed;
    for (size_t i = 1; i < N; ++i)
        State[i] = 1812433253u * (State[i - 1] ^ (State[i - 1] >> 30)) + static_cast<uint32_t>(i);
    Taken = BlockWords;  // the first draw twists, as std::mt19937's does
}

void TMersenneBlock::Refill() {
    Twist(State.data(), Block.data());
    Taken = 0;
}

void TMersenneBlock::Discard(uint64_t count) {
    while (count > 0) {
        if (Taken == BlockWords) {
            if (count >= BlockWords) {  // a whole block passed over: its words need no tempering
                Twist(State.data(), nullptr);
                count -= BlockWords;
                continue;
            }
            Refill();
        }
        const auto k = static_cast<size_t>(std::min<uint64_t>(count, BlockWords - Taken));
        Taken += k;
        count -= k;
    }
}
