// The table of powers of ten checked entry by entry against exact integers, and the wide
// products against exact ones (on i686 these take the 32-bit halves).
#include <stdint.h>

#include <random>
#include <vector>

#include "decimal_powers.h"
#include "test_support.h"

namespace {

using mire::format::Wide128;

// A non-negative integer of any size, 32-bit words, least significant first.
using Big = std::vector<uint32_t>;

Big FromWords(std::initializer_list<uint64_t> highToLow) {
    Big big;
    for (auto it = highToLow.end(); it != highToLow.begin();) {
        --it;
        big.push_back(static_cast<uint32_t>(*it));
        big.push_back(static_cast<uint32_t>(*it >> 32));
    }
    return big;
}

void Trim(Big& a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

Big Multiply(const Big& a, const Big& b) {
    Big product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const uint64_t t = uint64_t{a[i]} * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b.size()] = static_cast<uint32_t>(carry);
    }
    Trim(product);
    return product;
}

Big PowerOfTen(int32_t n) {
    Big big{1};
    for (int32_t i = 0; i < n; ++i)
        big = Multiply(big, Big{10});
    return big;
}

Big PowerOfTwo(int32_t n) {
    Big big(static_cast<size_t>(n / 32) + 1, 0);
    big.back() = uint32_t{1} << (n % 32);
    return big;
}

Big Plus1(Big a) {
    for (auto& word : a) {
        if (++word != 0) return a;
    }
    a.push_back(1);
    return a;
}

int Compare(Big a, Big b) {
    Trim(a);
    Trim(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

TEST(DecimalPowers, EveryEntryHoldsTheLeadingBitsRoundedDown) {
    for (int32_t q = mire::format::kDecimalPowerMin; q <= mire::format::kDecimalPowerMax; ++q) {
        SCOPED_TRACE(q);
        const Wide128& m = mire::format::DecimalPower(q);
        ASSERT_NE(m.high >> 63, 0u);
        const Big low = FromWords({m.high, m.low});
        const Big high = Plus1(low);
        const int32_t e = mire::format::DecimalPowerExponent(q);
        // low * 2^e <= 10^q < high * 2^e, scaled to whole numbers on both sides.
        Big power = q >= 0 ? PowerOfTen(q) : PowerOfTwo(-e);
        Big scale = q >= 0 ? PowerOfTwo(e > 0 ? e : 0) : PowerOfTen(-q);
        if (q >= 0 && e < 0) power = Multiply(power, PowerOfTwo(-e));
        EXPECT_LE(Compare(Multiply(low, scale), power), 0);
        EXPECT_GT(Compare(Multiply(high, scale), power), 0);
        // Held exactly up to 10^55 and by no later entry.
        EXPECT_EQ(Compare(Multiply(low, scale), power) == 0,
                  q >= 0 && q <= mire::format::kDecimalPowerExactMax);
    }
}

TEST(DecimalPowers, WideProductsAreExact) {
    std::mt19937_64 rng(5);
    const uint64_t edges[] = {0, 1, 0xFFFFFFFFull, 0x100000000ull, UINT64_MAX, 1ull << 63};
    for (int i = 0; i < 20000; ++i) {
        const uint64_t a = i < 36 ? edges[i % 6] : rng();
        const Wide128 m{i < 36 ? edges[i / 6] : rng(), rng()};
        const Wide128 p = mire::format::Multiply64(a, m.low);
        EXPECT_EQ(Compare(FromWords({p.high, p.low}), Multiply(FromWords({a}), FromWords({m.low}))),
                  0);
        const mire::format::Wide192 w = mire::format::MultiplyWide(a, m);
        EXPECT_EQ(Compare(FromWords({w.high, w.middle, w.low}),
                          Multiply(FromWords({a}), FromWords({m.high, m.low}))),
                  0);
    }
}

}  // namespace
