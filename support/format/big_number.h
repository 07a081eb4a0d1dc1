// Exact non-negative big numbers for the decimal conversion, with their block pool and the
// cache of powers of five. Internal to the format subsystem.
//
// Arithmetic is done on whole 32-bit words, a product of two words and the sums that carry it
// held in 64 bits. Every routine that may need a new block returns false when the heap refuses
// one; the numbers it was given stay owned by their holders and are released by them.
//
// The pool and the cache are process-wide and unlocked: only one conversion may run at a
// time (the format engine serialises its callers).
#ifndef MIRE_FORMAT_BIG_NUMBER_H
#define MIRE_FORMAT_BIG_NUMBER_H

#include <stddef.h>
#include <stdint.h>

namespace mire::format {

// One heap block: the header, then 2^sizeClass words, least significant first.
struct BigNumber {
    BigNumber* link;    // next block while the block lies in the pool
    int32_t sizeClass;  // 0 to kLargestSizeClass
    int32_t capacity;   // 2^sizeClass words
    int32_t sign;       // 0 or 1; the conversion keeps only non-negative numbers
    int32_t used;       // words in use; a number in use has at least one
};

constexpr int32_t kLargestSizeClass = 15;

// The header counts as five 32-bit fields when the room of a block is reckoned, whatever the
// width of the link on this platform: a block of class k holds this many bytes or more.
constexpr uint32_t kNominalHeaderBytes = 5 * sizeof(uint32_t);
static_assert(sizeof(BigNumber) >= kNominalHeaderBytes, "header narrower than its nominal size");

inline uint32_t NominalBlockBytes(int32_t sizeClass) {
    return kNominalHeaderBytes + (static_cast<uint32_t>(sizeof(uint32_t)) << sizeClass);
}

inline uint32_t* Words(BigNumber* number) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(number) + sizeof(BigNumber));
}
inline const uint32_t* Words(const BigNumber* number) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(number) +
                                             sizeof(BigNumber));
}

// A block of the class from the front of its pool list, else from the heap; sign and used
// words are 0. Null for a class above kLargestSizeClass or when the heap is exhausted.
BigNumber* AllocateBlock(int32_t sizeClass);

// Puts a block back at the front of its class's pool list; ignores null.
void ReleaseBlock(BigNumber* number);

// Empties the pool and the powers-of-five cache into the heap (for tests only).
void ReleasePoolAndCache();

// Owns one number and releases it to the pool when it goes.
class BigHolder {
  public:
    BigHolder() = default;
    BigHolder(const BigHolder&) = delete;
    BigHolder& operator=(const BigHolder&) = delete;
    ~BigHolder() { ReleaseBlock(number_); }

    BigNumber* get() const { return number_; }
    BigNumber* operator->() const { return number_; }
    // Takes a new number, releasing the one held before.
    void Reset(BigNumber* number) {
        ReleaseBlock(number_);
        number_ = number;
    }
    // Gives up the number without releasing it.
    BigNumber* Release() {
        BigNumber* number = number_;
        number_ = nullptr;
        return number;
    }
    void Swap(BigHolder& other) {
        BigNumber* mine = number_;
        number_ = other.number_;
        other.number_ = mine;
    }

  private:
    BigNumber* number_ = nullptr;
};

// holder = value, a number of up to 64 bits given as two words.
bool SetValue(BigHolder& holder, uint32_t low, uint32_t high);

// holder = holder * multiplier + addend.
bool MultiplyAdd(BigHolder& holder, uint32_t multiplier, uint32_t addend);

// holder = holder * 5^exponent, exponent >= 0, through the cache of powers of five.
bool MultiplyPowerOfFive(BigHolder& holder, int32_t exponent);

// holder = holder * 2^bits, bits >= 0.
bool ShiftLeft(BigHolder& holder, int32_t bits);

// result = a * b.
bool Multiply(BigHolder& result, const BigNumber* a, const BigNumber* b);

// result = a + b.
bool Add(BigHolder& result, const BigNumber* a, const BigNumber* b);

// result = copy of a.
bool Copy(BigHolder& result, const BigNumber* a);

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(const BigNumber* a, const BigNumber* b);

// -1, 0 or 1 as 2 * a is below, equal to or above b.
int CompareDoubled(const BigNumber* a, const BigNumber* b);

bool IsZero(const BigNumber* a);

// True when a + b < s is certain from the top words alone (false says nothing).
bool SumSurelyBelow(const BigNumber* a, const BigNumber* b, const BigNumber* s);

// Number of significant bits (0 for zero).
int32_t BitLength(const BigNumber* a);

// The decimal digit floor(b / s) for b < 10 * s, leaving the remainder in b. The top word of
// s must lie in [2^27, 2^28), so that 10 * s fits in as many words as s and the estimate
// from the top words is at most one too small.
uint32_t QuotientDigit(BigNumber* b, const BigNumber* s);

// The quotient floor(b / s), below 10^8, for b < 10^8 * s. The top word of s must lie in
// [2^27, 2^28), so that b has at most one word more than s and the estimate from the top
// words is at most one too small. Where the quotient is certain from the top words and the
// block of b has room, b becomes the remainder times scale (at most 10^8) in the same pass
// (*scaled true); otherwise b holds the remainder (*scaled false).
uint32_t QuotientChunk(BigNumber* b, const BigNumber* s, uint32_t scale, bool* scaled);

// QuotientDigit, then ten times the remainder in b, both in one pass where the digit is
// certain from the top words (*scaled true); otherwise b holds the remainder (*scaled false).
uint32_t QuotientDigitTimesTen(BigNumber* b, const BigNumber* s, bool* scaled);

}  // namespace mire::format

#endif
