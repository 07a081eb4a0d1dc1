// Big numbers of the decimal conversion: the block pool, the powers-of-five cache and the
// arithmetic on 32-bit words. Products of two words and the sums that carry them are held in
// 64-bit values (one multiplication per pair of words, on 32-bit targets too).
//
// Sections: pool; small helpers; multiply-add and shifts; products and sums; the cache of
// powers of five; comparison and the digit quotient.
#include "big_number.h"

#include <bit>
#include <utility>

#include "mire_base.h"

namespace mire::format {
namespace {

// Pool: one list of free blocks per size class. Blocks never go back to the heap (but for
// ReleasePoolAndCache in tests), so after warm-up a conversion needs no heap at all.
BigNumber* pool[kLargestSizeClass + 1];

// Cache: fivePowers[i] is 5^(4 * 2^i); each is made from the one before when first needed.
constexpr int32_t kFivePowerSlots = 16;
BigNumber* fivePowers[kFivePowerSlots];

// Multipliers of MultiplyAdd stay below this.
constexpr uint32_t kSmallLimit = 0x8000;

// The smallest class whose block has room for `words` words.
int32_t ClassForWords(int32_t words) {
    int32_t sizeClass = 0;
    while ((int32_t{1} << sizeClass) < words && sizeClass <= kLargestSizeClass)
        ++sizeClass;
    return sizeClass;
}

void Trim(BigNumber* number) {
    const uint32_t* x = Words(number);
    while (number->used > 1 && x[number->used - 1] == 0)
        --number->used;
}

// Makes sure the holder's block has room for `words` words, moving the number into a larger
// block when it has not.
bool Reserve(BigHolder& holder, int32_t words) {
    if (holder->capacity >= words) return true;
    BigNumber* larger = AllocateBlock(ClassForWords(words));
    if (larger == nullptr) return false;
    const uint32_t* from = Words(holder.get());
    uint32_t* to = Words(larger);
    for (int32_t i = 0; i < holder->used; ++i)
        to[i] = from[i];
    larger->used = holder->used;
    larger->sign = holder->sign;
    holder.Reset(larger);
    return true;
}

// x[i] - y[i] * q - *borrow, one word, with what the next word owes left in *borrow.
inline uint32_t SubtractWord(uint32_t x, uint32_t y, uint32_t q, uint32_t* borrow) {
    const uint64_t product = static_cast<uint64_t>(y) * q + *borrow;
    const uint32_t taken = static_cast<uint32_t>(product);
    *borrow = static_cast<uint32_t>(product >> 32) + (x < taken ? 1 : 0);
    return x - taken;
}

// x[i] -= y * q for i < count; the caller knows that y * q does not exceed x. Words of y
// below `start` are zero and leave x as it is. Returns what is still to be taken from
// x[count].
uint32_t SubtractMultiple(uint32_t* x, const uint32_t* y, int32_t start, int32_t count,
                          uint32_t q) {
    uint32_t borrow = 0;
    for (int32_t i = start; i < count; ++i)
        x[i] = SubtractWord(x[i], y[i], q, &borrow);
    return borrow;
}

// x[i] = x[i] * scale + *carry, one word, with the carry out left in *carry.
inline uint32_t ScaleWord(uint32_t x, uint32_t scale, uint32_t* carry) {
    const uint64_t value = static_cast<uint64_t>(x) * scale + *carry;
    *carry = static_cast<uint32_t>(value >> 32);
    return static_cast<uint32_t>(value);
}

}  // namespace

BigNumber* AllocateBlock(int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass > kLargestSizeClass) return nullptr;
    BigNumber* number = pool[sizeClass];
    if (number != nullptr) {
        pool[sizeClass] = number->link;
    } else {
        const uint32_t bytes =
            static_cast<uint32_t>(sizeof(BigNumber)) + (uint32_t{4} << sizeClass);
        number = static_cast<BigNumber*>(MireAlloc(bytes));
        if (number == nullptr) return nullptr;
        number->sizeClass = sizeClass;
        number->capacity = int32_t{1} << sizeClass;
    }
    number->link = nullptr;
    number->sign = 0;
    number->used = 0;
    return number;
}

void ReleaseBlock(BigNumber* number) {
    if (number == nullptr) return;
    number->link = pool[number->sizeClass];
    pool[number->sizeClass] = number;
}

void ReleasePoolAndCache() {
    for (BigNumber*& slot : fivePowers) {
        MireFree(slot);
        slot = nullptr;
    }
    for (BigNumber*& head : pool) {
        while (head != nullptr) {
            BigNumber* next = head->link;
            MireFree(head);
            head = next;
        }
    }
}

bool SetValue(BigHolder& holder, uint32_t low, uint32_t high) {
    BigNumber* number = AllocateBlock(1);
    if (number == nullptr) return false;
    uint32_t* x = Words(number);
    x[0] = low;
    x[1] = high;
    number->used = high != 0 ? 2 : 1;
    holder.Reset(number);
    return true;
}

bool Copy(BigHolder& result, const BigNumber* a) {
    BigNumber* number = AllocateBlock(a->sizeClass);
    if (number == nullptr) return false;
    const uint32_t* from = Words(a);
    uint32_t* to = Words(number);
    for (int32_t i = 0; i < a->used; ++i)
        to[i] = from[i];
    number->used = a->used;
    number->sign = a->sign;
    result.Reset(number);
    return true;
}

bool MultiplyAdd(BigHolder& holder, uint32_t multiplier, uint32_t addend) {
    uint32_t* x = Words(holder.get());
    const int32_t used = holder->used;
    uint32_t carry = addend;
    // Zero words at the bottom stay zero when nothing is added.
    int32_t i = 0;
    if (addend == 0) {
        while (i < used && x[i] == 0)
            ++i;
    }
    for (; i < used; ++i)
        x[i] = ScaleWord(x[i], multiplier, &carry);
    if (carry != 0) {
        if (!Reserve(holder, used + 1)) return false;
        Words(holder.get())[used] = carry;
        holder->used = used + 1;
    }
    return true;
}

bool ShiftLeft(BigHolder& holder, int32_t bits) {
    const int32_t wordShift = bits >> 5;
    const int32_t bitShift = bits & 31;
    const int32_t used = holder->used;
    if (!Reserve(holder, used + wordShift + 1)) return false;
    uint32_t* x = Words(holder.get());
    // From the top down, so the words are moved in place before they are overwritten.
    if (bitShift != 0) {
        const uint32_t spill = x[used - 1] >> (32 - bitShift);
        for (int32_t i = used - 1; i > 0; --i) {
            x[i + wordShift] = (x[i] << bitShift) | (x[i - 1] >> (32 - bitShift));
        }
        x[wordShift] = x[0] << bitShift;
        x[used + wordShift] = spill;
        holder->used = used + wordShift + (spill != 0 ? 1 : 0);
    } else {
        for (int32_t i = used - 1; i >= 0; --i)
            x[i + wordShift] = x[i];
        holder->used = used + wordShift;
    }
    for (int32_t i = 0; i < wordShift; ++i)
        x[i] = 0;
    return true;
}

bool Multiply(BigHolder& result, const BigNumber* a, const BigNumber* b) {
    // The inner loops run over the longer number, so that fewer rows are started.
    if (a->used < b->used) std::swap(a, b);
    const int32_t wordsA = a->used;
    const int32_t wordsB = b->used;
    BigNumber* product = AllocateBlock(ClassForWords(wordsA + wordsB));
    if (product == nullptr) return false;
    uint32_t* r = Words(product);
    const uint32_t* x = Words(a);
    const uint32_t* y = Words(b);
    for (int32_t i = 0; i < wordsA + wordsB; ++i)
        r[i] = 0;

    for (int32_t j = 0; j < wordsB; ++j) {
        if (y[j] == 0) continue;
        const uint64_t factor = y[j];
        uint32_t* row = r + j;
        // row += x * y[j]. x[i] * y[j] + row[i] + carry stays below 2^64, so the carry out of
        // a word is below 2^32.
        uint64_t carry = 0;
        for (int32_t i = 0; i < wordsA; ++i) {
            const uint64_t sum = x[i] * factor + row[i] + carry;
            row[i] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        row[wordsA] = static_cast<uint32_t>(carry);
    }
    product->used = wordsA + wordsB;
    Trim(product);
    result.Reset(product);
    return true;
}

bool Add(BigHolder& result, const BigNumber* a, const BigNumber* b) {
    if (a->used < b->used) std::swap(a, b);
    const int32_t wordsA = a->used;
    const int32_t wordsB = b->used;
    if (result.get() == nullptr || result->capacity < wordsA + 1) {
        BigNumber* sum = AllocateBlock(ClassForWords(wordsA + 1));
        if (sum == nullptr) return false;
        result.Reset(sum);
    }
    uint32_t* r = Words(result.get());
    const uint32_t* x = Words(a);
    const uint32_t* y = Words(b);
    uint32_t carry = 0;
    for (int32_t i = 0; i < wordsA; ++i) {
        const uint64_t sum = static_cast<uint64_t>(x[i]) + (i < wordsB ? y[i] : 0) + carry;
        r[i] = static_cast<uint32_t>(sum);
        carry = static_cast<uint32_t>(sum >> 32);
    }
    r[wordsA] = carry;
    result->used = wordsA + (carry != 0 ? 1 : 0);
    result->sign = 0;
    return true;
}

bool MultiplyPowerOfFive(BigHolder& holder, int32_t exponent) {
    static const uint32_t kSmallPowers[4] = {1, 5, 25, 125};
    if ((exponent & 3) != 0 && !MultiplyAdd(holder, kSmallPowers[exponent & 3], 0)) return false;
    exponent >>= 2;
    for (int32_t slot = 0; exponent != 0; ++slot, exponent >>= 1) {
        if (slot >= kFivePowerSlots) return false;
        if (fivePowers[slot] == nullptr) {
            BigHolder made;
            if (slot == 0) {
                if (!SetValue(made, 625, 0)) return false;
            } else if (!Multiply(made, fivePowers[slot - 1], fivePowers[slot - 1])) {
                return false;
            }
            // A cached power leaves the pool's care for good.
            fivePowers[slot] = made.Release();
        }
        if ((exponent & 1) == 0) continue;
        const BigNumber* power = fivePowers[slot];
        const uint32_t single = holder->used == 1 ? Words(holder.get())[0] : 0;
        if (power->used == 1 && Words(power)[0] < kSmallLimit) {
            // 625 scales the number in place.
            if (!MultiplyAdd(holder, Words(power)[0], 0)) return false;
        } else if (single != 0 && single < kSmallLimit) {
            // A number of one small word (1, 5, 25 or 125 at the start) scales a copy of the
            // power in one pass instead of a full product.
            BigHolder product;
            if (!Copy(product, power) || (single != 1 && !MultiplyAdd(product, single, 0))) {
                return false;
            }
            holder.Swap(product);
        } else {
            BigHolder product;
            if (!Multiply(product, holder.get(), power)) return false;
            holder.Swap(product);
        }
    }
    return true;
}

bool SumSurelyBelow(const BigNumber* a, const BigNumber* b, const BigNumber* s) {
    const int32_t count = s->used;
    if (a->used > count || b->used > count) return false;
    // a < (ta + 1) * W^(count-1) and likewise b, with W = 2^32.
    const uint32_t ta = a->used == count ? Words(a)[count - 1] : 0;
    const uint32_t tb = b->used == count ? Words(b)[count - 1] : 0;
    const uint32_t ts = Words(s)[count - 1];
    // ta + tb + 2 <= ts, without overflow.
    if (ta >= ts) return false;
    return tb < ts - ta - 1;
}

int Compare(const BigNumber* a, const BigNumber* b) {
    if (a->used != b->used) return a->used < b->used ? -1 : 1;
    const uint32_t* x = Words(a);
    const uint32_t* y = Words(b);
    for (int32_t i = a->used - 1; i >= 0; --i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

int CompareDoubled(const BigNumber* a, const BigNumber* b) {
    const uint32_t* x = Words(a);
    const uint32_t* y = Words(b);
    // Word i of 2a takes the top bit of word i - 1.
    const int32_t count = a->used + 1 > b->used ? a->used + 1 : b->used;
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint32_t upper = i < a->used ? x[i] << 1 : 0;
        const uint32_t carried = i > 0 && i - 1 < a->used ? x[i - 1] >> 31 : 0;
        const uint32_t twice = upper | carried;
        const uint32_t other = i < b->used ? y[i] : 0;
        if (twice != other) return twice < other ? -1 : 1;
    }
    return 0;
}

bool IsZero(const BigNumber* a) {
    return a->used == 1 && Words(a)[0] == 0;
}

int32_t BitLength(const BigNumber* a) {
    return 32 * (a->used - 1) + static_cast<int32_t>(std::bit_width(Words(a)[a->used - 1]));
}

uint32_t QuotientDigit(BigNumber* b, const BigNumber* s) {
    const int32_t count = s->used;
    if (b->used < count) return 0;
    uint32_t* x = Words(b);
    const uint32_t* y = Words(s);
    // Powers of two in s leave its low words zero (all but one when s is one).
    int32_t start = 0;
    while (y[start] == 0)
        ++start;
    uint32_t q = x[count - 1] / (y[count - 1] + 1);
    if (q != 0) {
        SubtractMultiple(x, y, start, count, q);
        Trim(b);
    }
    if (Compare(b, s) >= 0) {
        ++q;
        SubtractMultiple(x, y, start, count, 1);
        Trim(b);
    }
    return q;
}

uint32_t QuotientChunk(BigNumber* b, const BigNumber* s, uint32_t scale, bool* scaled) {
    *scaled = false;
    const int32_t count = s->used;
    if (b->used < count) return 0;
    uint32_t* x = Words(b);
    const uint32_t* y = Words(s);
    // With W = 2^32, the estimate floor(b / W^(count-1)) / (floor(s / W^(count-1)) + 1) is
    // never above the quotient and, the divisor being at least 2^27 and b below 10^8 * s,
    // less than 10^8 / 2^27 + 1 below it: at most one step short.
    const bool extra = b->used > count;
    const uint64_t top = (static_cast<uint64_t>(extra ? x[count] : 0) << 32) | x[count - 1];
    const uint64_t divisor = y[count - 1];
    uint32_t q = static_cast<uint32_t>(top / (divisor + 1));
    if (top + 1 <= (q + 1) * divisor && b->capacity > count) {
        // b < (top + 1) * W^(count-1) <= (q + 1) * s: q is the quotient, and the remainder (below
        // s, so within count words) is scaled in the same pass.
        uint32_t tail = 0;
        uint32_t borrow = 0;
        for (int32_t i = 0; i < count; ++i)
            x[i] = ScaleWord(SubtractWord(x[i], y[i], q, &borrow), scale, &tail);
        x[count] = tail;
        b->used = count + 1;
        Trim(b);
        *scaled = true;
        return q;
    }
    int32_t start = 0;
    while (y[start] == 0)
        ++start;
    if (q != 0) {
        const uint32_t owed = SubtractMultiple(x, y, start, count, q);
        if (extra) x[count] -= owed;
        Trim(b);
    }
    if (Compare(b, s) >= 0) {
        ++q;
        const uint32_t owed = SubtractMultiple(x, y, start, count, 1);
        if (b->used > count) x[count] -= owed;
        Trim(b);
    }
    return q;
}

uint32_t QuotientDigitTimesTen(BigNumber* b, const BigNumber* s, bool* scaled) {
    *scaled = false;
    const int32_t count = s->used;
    uint32_t* x = Words(b);
    const uint32_t* y = Words(s);
    // With all but the top word of s zero the plain quotient costs next to nothing, and the
    // block of b must have room for as many words as s.
    if (y[0] == 0 || b->used > count || b->capacity < count) return QuotientDigit(b, s);
    const uint32_t top = b->used == count ? x[count - 1] : 0;
    const uint32_t q = top / (y[count - 1] + 1);
    // b < (top + 1) * W^(count-1) <= (q + 1) * s, so q is the digit itself.
    if (top + 1 > (q + 1) * y[count - 1]) return QuotientDigit(b, s);
    for (int32_t i = b->used; i < count; ++i)
        x[i] = 0;
    uint32_t borrow = 0;
    uint32_t tens = 0;
    for (int32_t i = 0; i < count; ++i)
        x[i] = ScaleWord(SubtractWord(x[i], y[i], q, &borrow), 10, &tens);
    b->used = count;
    Trim(b);
    *scaled = true;
    return q;
}

}  // namespace mire::format
