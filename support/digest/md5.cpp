// MD5 (RFC 1321). The transform is written out step by step so the compiler keeps the four
// chaining words in registers. Each step adds its message word and constant first and
// arranges its round function so that little of the work waits for the previous step.
#include <string.h>

#include "md5_internal.h"

namespace {

// The additive constants: the integer part of 2^32 * |sin(i)|, i = 1 to 64 (radians).
constexpr uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr uint32_t kBlockSize = 64;
// Bytes of a block that the padding may occupy before the 8-byte bit count.
constexpr uint32_t kCountOffset = 56;

template <int S>
inline uint32_t Rotl(uint32_t v) {
    return (v << S) | (v >> (32 - S));
}

// F(b, c, d) = (b & c) | (~b & d), as d ^ (b & (c ^ d)).
template <int S>
inline uint32_t StepF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a += x + t;
    a += d ^ (b & (c ^ d));
    return Rotl<S>(a) + b;
}

// G(b, c, d) = (b & d) | (c & ~d); the two halves share no bits, so they may be added, and
// the half without b is ready before b is.
template <int S>
inline uint32_t StepG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a += x + t;
    a += c & ~d;
    a += b & d;
    return Rotl<S>(a) + b;
}

template <int S>
inline uint32_t StepH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a += x + t;
    a += b ^ (c ^ d);
    return Rotl<S>(a) + b;
}

// I(b, c, d) = c ^ (b | ~d).
template <int S>
inline uint32_t StepI(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a += x + t;
    a += c ^ (b | ~d);
    return Rotl<S>(a) + b;
}

// A little-endian word; compilers turn this into a single load where the host allows.
inline uint32_t Load32Le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Word i of a block, read where it lies rather than copied out first.
inline uint32_t Word(const uint8_t* block, int i) {
    return Load32Le(block + 4 * i);
}

inline void Store32Le(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void Transform(uint32_t state[4], const uint8_t* data, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks != 0; --blocks, data += kBlockSize) {
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        a = StepF<7>(a, b, c, d, Word(data, 0), kSine[0]);
        d = StepF<12>(d, a, b, c, Word(data, 1), kSine[1]);
        c = StepF<17>(c, d, a, b, Word(data, 2), kSine[2]);
        b = StepF<22>(b, c, d, a, Word(data, 3), kSine[3]);
        a = StepF<7>(a, b, c, d, Word(data, 4), kSine[4]);
        d = StepF<12>(d, a, b, c, Word(data, 5), kSine[5]);
        c = StepF<17>(c, d, a, b, Word(data, 6), kSine[6]);
        b = StepF<22>(b, c, d, a, Word(data, 7), kSine[7]);
        a = StepF<7>(a, b, c, d, Word(data, 8), kSine[8]);
        d = StepF<12>(d, a, b, c, Word(data, 9), kSine[9]);
        c = StepF<17>(c, d, a, b, Word(data, 10), kSine[10]);
        b = StepF<22>(b, c, d, a, Word(data, 11), kSine[11]);
        a = StepF<7>(a, b, c, d, Word(data, 12), kSine[12]);
        d = StepF<12>(d, a, b, c, Word(data, 13), kSine[13]);
        c = StepF<17>(c, d, a, b, Word(data, 14), kSine[14]);
        b = StepF<22>(b, c, d, a, Word(data, 15), kSine[15]);

        a = StepG<5>(a, b, c, d, Word(data, 1), kSine[16]);
        d = StepG<9>(d, a, b, c, Word(data, 6), kSine[17]);
        c = StepG<14>(c, d, a, b, Word(data, 11), kSine[18]);
        b = StepG<20>(b, c, d, a, Word(data, 0), kSine[19]);
        a = StepG<5>(a, b, c, d, Word(data, 5), kSine[20]);
        d = StepG<9>(d, a, b, c, Word(data, 10), kSine[21]);
        c = StepG<14>(c, d, a, b, Word(data, 15), kSine[22]);
        b = StepG<20>(b, c, d, a, Word(data, 4), kSine[23]);
        a = StepG<5>(a, b, c, d, Word(data, 9), kSine[24]);
        d = StepG<9>(d, a, b, c, Word(data, 14), kSine[25]);
        c = StepG<14>(c, d, a, b, Word(data, 3), kSine[26]);
        b = StepG<20>(b, c, d, a, Word(data, 8), kSine[27]);
        a = StepG<5>(a, b, c, d, Word(data, 13), kSine[28]);
        d = StepG<9>(d, a, b, c, Word(data, 2), kSine[29]);
        c = StepG<14>(c, d, a, b, Word(data, 7), kSine[30]);
        b = StepG<20>(b, c, d, a, Word(data, 12), kSine[31]);

        a = StepH<4>(a, b, c, d, Word(data, 5), kSine[32]);
        d = StepH<11>(d, a, b, c, Word(data, 8), kSine[33]);
        c = StepH<16>(c, d, a, b, Word(data, 11), kSine[34]);
        b = StepH<23>(b, c, d, a, Word(data, 14), kSine[35]);
        a = StepH<4>(a, b, c, d, Word(data, 1), kSine[36]);
        d = StepH<11>(d, a, b, c, Word(data, 4), kSine[37]);
        c = StepH<16>(c, d, a, b, Word(data, 7), kSine[38]);
        b = StepH<23>(b, c, d, a, Word(data, 10), kSine[39]);
        a = StepH<4>(a, b, c, d, Word(data, 13), kSine[40]);
        d = StepH<11>(d, a, b, c, Word(data, 0), kSine[41]);
        c = StepH<16>(c, d, a, b, Word(data, 3), kSine[42]);
        b = StepH<23>(b, c, d, a, Word(data, 6), kSine[43]);
        a = StepH<4>(a, b, c, d, Word(data, 9), kSine[44]);
        d = StepH<11>(d, a, b, c, Word(data, 12), kSine[45]);
        c = StepH<16>(c, d, a, b, Word(data, 15), kSine[46]);
        b = StepH<23>(b, c, d, a, Word(data, 2), kSine[47]);

        a = StepI<6>(a, b, c, d, Word(data, 0), kSine[48]);
        d = StepI<10>(d, a, b, c, Word(data, 7), kSine[49]);
        c = StepI<15>(c, d, a, b, Word(data, 14), kSine[50]);
        b = StepI<21>(b, c, d, a, Word(data, 5), kSine[51]);
        a = StepI<6>(a, b, c, d, Word(data, 12), kSine[52]);
        d = StepI<10>(d, a, b, c, Word(data, 3), kSine[53]);
        c = StepI<15>(c, d, a, b, Word(data, 10), kSine[54]);
        b = StepI<21>(b, c, d, a, Word(data, 1), kSine[55]);
        a = StepI<6>(a, b, c, d, Word(data, 8), kSine[56]);
        d = StepI<10>(d, a, b, c, Word(data, 15), kSine[57]);
        c = StepI<15>(c, d, a, b, Word(data, 6), kSine[58]);
        b = StepI<21>(b, c, d, a, Word(data, 13), kSine[59]);
        a = StepI<6>(a, b, c, d, Word(data, 4), kSine[60]);
        d = StepI<10>(d, a, b, c, Word(data, 11), kSine[61]);
        c = StepI<15>(c, d, a, b, Word(data, 2), kSine[62]);
        b = StepI<21>(b, c, d, a, Word(data, 9), kSine[63]);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace

namespace mire::digest {

void Md5Update(MireMd5Context* context, const uint8_t* data, size_t length) {
    if (length == 0) return;
    context->bitCount += static_cast<uint64_t>(length) << 3;
    if (context->buffered != 0) {
        const uint32_t missing = kBlockSize - context->buffered;
        if (length < missing) {
            memcpy(context->block + context->buffered, data, length);
            context->buffered += static_cast<uint32_t>(length);
            return;
        }
        memcpy(context->block + context->buffered, data, missing);
        Transform(context->state, context->block, 1);
        context->buffered = 0;
        data += missing;
        length -= missing;
    }
    const size_t whole = length / kBlockSize;
    if (whole != 0) {
        Transform(context->state, data, whole);
        data += whole * kBlockSize;
        length -= whole * kBlockSize;
    }
    if (length != 0) {
        memcpy(context->block, data, length);
        context->buffered = static_cast<uint32_t>(length);
    }
}

}  // namespace mire::digest

extern "C" {

void MireMd5Init(MireMd5Context* context) {
    if (context == nullptr) return;
    context->bitCount = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->buffered = 0;
    memset(context->digest, 0, sizeof context->digest);
}

void MireMd5Update(MireMd5Context* context, const void* data, uint32_t length) {
    if (context == nullptr || data == nullptr) return;
    mire::digest::Md5Update(context, static_cast<const uint8_t*>(data), length);
}

// The padding is a 0x80 byte, zero bytes up to 56 bytes modulo 64, then the bit count. A
// second block is needed only when more than 56 bytes are buffered once the 0x80 is in: a
// message of 55 bytes modulo 64 still ends in one block.
void MireMd5Final(MireMd5Context* context) {
    if (context == nullptr) return;
    uint32_t used = context->buffered;
    context->block[used++] = 0x80;
    if (used > kCountOffset) {
        memset(context->block + used, 0, kBlockSize - used);
        Transform(context->state, context->block, 1);
        used = 0;
    }
    memset(context->block + used, 0, kCountOffset - used);
    const uint64_t bits = context->bitCount;
    Store32Le(context->block + kCountOffset, static_cast<uint32_t>(bits));
    Store32Le(context->block + kCountOffset + 4, static_cast<uint32_t>(bits >> 32));
    Transform(context->state, context->block, 1);
    context->buffered = 0;
    for (uint32_t i = 0; i < 4; ++i)
        Store32Le(context->digest + 4 * i, context->state[i]);
}

// The barrier tells the compiler that the zeroed bytes are read afterwards, so the store
// survives even when the context dies right after.
void MireMd5Clear(MireMd5Context* context) {
    if (context == nullptr) return;
    memset(context, 0, sizeof *context);
    __asm__ __volatile__("" : : "r"(context) : "memory");
}

}  // extern "C"
