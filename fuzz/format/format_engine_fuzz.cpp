// Formats and argument sets built from the input through the format engine. The input
// describes every directive (flags, widths, precisions and modifiers in any order, then a
// conversion letter or any other byte) and the value of every argument; only integer,
// character, double and text arguments are passed, "p" gets a number and "n" a real counter.
// Checked: nothing is written past the capacity, the output is terminated and is a prefix of
// the whole output, the result equals a measuring run with no buffer, the truncation flag is
// set exactly when bytes were dropped, and "n" stores the same counts however small the
// buffer.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "mire_format.h"

namespace {

constexpr int kMaxArguments = 5;
constexpr int kMaxPieces = 24;
enum class Kind : uint8_t { Integer, Double, Pointer };

// Conversion letters and the argument each takes; a letter without one (the last group) is
// printed itself.
struct Conversion {
    char letter;
    bool takesArgument;
    Kind kind;
};
constexpr Conversion kConversions[] = {
    {'d', true, Kind::Integer},  {'i', true, Kind::Integer},  {'u', true, Kind::Integer},
    {'o', true, Kind::Integer},  {'x', true, Kind::Integer},  {'X', true, Kind::Integer},
    {'D', true, Kind::Integer},  {'U', true, Kind::Integer},  {'O', true, Kind::Integer},
    {'c', true, Kind::Integer},  {'e', true, Kind::Double},   {'E', true, Kind::Double},
    {'f', true, Kind::Double},   {'g', true, Kind::Double},   {'G', true, Kind::Double},
    {'s', true, Kind::Pointer},  {'S', true, Kind::Pointer},  {'p', true, Kind::Pointer},
    {'n', true, Kind::Pointer},  {'%', false, Kind::Integer}, {'q', false, Kind::Integer},
    {'j', false, Kind::Integer}, {'z', false, Kind::Integer}, {'I', false, Kind::Integer},
    {'a', false, Kind::Integer}, {'!', false, Kind::Integer}, {'\t', false, Kind::Integer},
};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return used_ >= size_; }
    uint8_t Byte() { return used_ < size_ ? data_[used_++] : 0; }
    template <typename T>
    T Value() {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& byte : bytes)
            byte = Byte();
        memcpy(&value, bytes, sizeof value);
        return value;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

struct Plan {
    std::string format;
    int count = 0;
    Kind kinds[kMaxArguments] = {};
    int32_t integers[kMaxArguments] = {};
    double doubles[kMaxArguments] = {};
    const void* pointers[kMaxArguments] = {};
    // Storage the text arguments point into, sized up front so that no pointer moves.
    std::string narrow[kMaxArguments];
    std::u16string wide[kMaxArguments];
    int32_t counters[kMaxArguments] = {};
    int32_t* counterOf[kMaxArguments] = {};
};

// A "*" width or precision is kept small enough that a run stays quick, but the most negative
// value, which the engine treats apart, passes as it is.
int32_t StarValue(Input& in) {
    int32_t value = in.Value<int32_t>();
    if (value == INT32_MIN) return value;
    return value % 10000;
}

// Digits right after digits would join them into one number of any size, so an "l" (which
// changes nothing) keeps every width and precision below 10,000.
void AddDigits(std::string& format, Input& in) {
    if (format.back() >= '0' && format.back() <= '9') format += 'l';
    uint32_t digits = in.Value<uint16_t>() % 10000;
    if (in.Byte() & 1) format += '0';  // leading zero reads as the flag, then the width
    format += std::to_string(digits);
}

void AddPointer(Plan& plan, int slot, char letter, Input& in) {
    plan.kinds[slot] = Kind::Pointer;
    uint8_t choice = in.Byte();
    if ((choice & 7) == 0 && letter != 'p') {
        plan.pointers[slot] = nullptr;
        return;
    }
    switch (letter) {
        case 's': {
            size_t length = in.Byte() % 48;
            for (size_t i = 0; i < length; ++i)
                plan.narrow[slot] += static_cast<char>(in.Byte() | 1);
            plan.pointers[slot] = plan.narrow[slot].c_str();
            break;
        }
        case 'S': {
            size_t length = in.Byte() % 24;
            for (size_t i = 0; i < length; ++i) {
                char16_t unit = in.Value<char16_t>();
                plan.wide[slot] += unit == 0 ? u'?' : unit;
            }
            plan.pointers[slot] = plan.wide[slot].c_str();
            break;
        }
        case 'n':
            plan.counterOf[slot] = &plan.counters[slot];
            plan.pointers[slot] = plan.counterOf[slot];
            break;
        default:  // "p" prints the value and never reads through it
            plan.pointers[slot] = reinterpret_cast<const void*>(in.Value<uintptr_t>());
            break;
    }
}

// One directive: elements in the order the input gives, then the conversion. At the end
// of the format it may stop before its letter (no "*" then, which would take an argument the
// engine need not read).
bool AddDirective(Plan& plan, Input& in, bool last) {
    std::string directive = "%";
    int needed = 0;
    int32_t stars[2] = {};
    int starCount = 0;
    int elements = in.Byte() % 7;
    for (int i = 0; i < elements; ++i) {
        uint8_t element = in.Byte();
        switch (element % 8) {
            case 0:
                if (directive.back() >= '0' && directive.back() <= '9') directive += 'l';
                directive += " +-#0"[(element >> 3) % 5];
                break;
            case 1:
                AddDigits(directive, in);
                break;
            case 2:
            case 3:
                directive += element % 8 == 2 ? "" : ".";
                if (starCount < 2 && !last) {
                    directive += '*';
                    stars[starCount++] = StarValue(in);
                    ++needed;
                } else {
                    AddDigits(directive, in);
                }
                break;
            case 4:
                directive += '.';
                break;
            case 5:
                directive += '.';
                AddDigits(directive, in);
                break;
            default:
                directive += "hlL"[(element >> 3) % 3];
                break;
        }
    }
    if (last && (in.Byte() & 1)) {
        plan.format += directive;
        return false;
    }
    const Conversion& conversion =
        kConversions[in.Byte() % (sizeof kConversions / sizeof kConversions[0])];
    if (conversion.takesArgument) ++needed;
    if (plan.count + needed > kMaxArguments) return false;
    for (int i = 0; i < starCount; ++i) {
        plan.kinds[plan.count] = Kind::Integer;
        plan.integers[plan.count++] = stars[i];
    }
    if (conversion.takesArgument) {
        int slot = plan.count++;
        if (conversion.kind == Kind::Integer) {
            plan.kinds[slot] = Kind::Integer;
            plan.integers[slot] = in.Value<int32_t>();
        } else if (conversion.kind == Kind::Double) {
            plan.kinds[slot] = Kind::Double;
            plan.doubles[slot] = in.Value<double>();
        } else {
            AddPointer(plan, slot, conversion.letter, in);
        }
    }
    directive += conversion.letter;
    plan.format += directive;
    return true;
}

void BuildPlan(Plan& plan, Input& in) {
    for (int piece = 0; piece < kMaxPieces && !in.Empty(); ++piece) {
        uint8_t kind = in.Byte();
        if (kind & 1) {
            size_t length = (kind >> 1) % 12;
            for (size_t i = 0; i < length; ++i) {
                char byte = static_cast<char>(in.Byte());
                plan.format += byte == '%' || byte == 0 ? '.' : byte;
            }
        } else if (!AddDirective(plan, in, piece + 1 == kMaxPieces || in.Empty())) {
            break;
        }
    }
}

int32_t Run(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int32_t result = MireFormatTextList(buffer, capacity, truncated, format, arguments);
    va_end(arguments);
    return result;
}

template <typename... A>
void Check(Plan& plan, uint32_t capacity, A... arguments) {
    const char* format = plan.format.c_str();
    auto counters = [&plan](int32_t* into) {
        for (int i = 0; i < kMaxArguments; ++i) {
            into[i] = plan.counters[i];
            plan.counters[i] = -1;
        }
    };
    int32_t none[kMaxArguments];
    counters(none);

    // The whole output: its length measured, then written into a buffer of exactly that size.
    int32_t length = Run(nullptr, 0x80000000u, nullptr, format, arguments...);
    if (length < 0) __builtin_trap();
    int32_t wholeCounts[kMaxArguments];
    counters(wholeCounts);
    char* whole = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    uint32_t wholeTruncated = 2;
    if (Run(whole, static_cast<uint32_t>(length) + 1, &wholeTruncated, format, arguments...) !=
            length ||
        wholeTruncated != 0 || whole[length] != 0)
        __builtin_trap();
    int32_t counts[kMaxArguments];
    counters(counts);
    if (memcmp(counts, wholeCounts, sizeof counts) != 0) __builtin_trap();

    // The caller's capacity: a buffer of exactly that many bytes, so that a write past it
    // stops the run.
    char* buffer = capacity == 0 ? nullptr : static_cast<char*>(malloc(capacity));
    char zeroRoom = 'x';
    uint32_t truncated = 2;
    int32_t stored =
        Run(capacity == 0 ? &zeroRoom : buffer, capacity, &truncated, format, arguments...);
    counters(counts);
    if (memcmp(counts, wholeCounts, sizeof counts) != 0) __builtin_trap();
    int32_t room = capacity == 0 ? 0 : static_cast<int32_t>(capacity) - 1;
    int32_t expected = length < room ? length : room;
    if (stored != expected) __builtin_trap();
    if (capacity == 0) {
        if (zeroRoom != 'x') __builtin_trap();
    } else if (buffer[stored] != 0 || memcmp(buffer, whole, static_cast<size_t>(stored)) != 0) {
        __builtin_trap();
    }
    if (capacity != 0 && truncated != (length > room ? 1u : 0u)) __builtin_trap();
    if (Run(nullptr, capacity, nullptr, format, arguments...) != stored) __builtin_trap();
    free(buffer);
    free(whole);
}

// Calls Check with the plan's arguments as real variadic arguments of their own types.
template <int Depth, typename... A>
void Dispatch(Plan& plan, uint32_t capacity, A... arguments) {
    if constexpr (Depth == kMaxArguments) {
        Check(plan, capacity, arguments...);
    } else {
        if (Depth == plan.count) {
            Check(plan, capacity, arguments...);
            return;
        }
        switch (plan.kinds[Depth]) {
            case Kind::Integer:
                Dispatch<Depth + 1>(plan, capacity, arguments..., plan.integers[Depth]);
                break;
            case Kind::Double:
                Dispatch<Depth + 1>(plan, capacity, arguments..., plan.doubles[Depth]);
                break;
            case Kind::Pointer:
                Dispatch<Depth + 1>(plan, capacity, arguments..., plan.pointers[Depth]);
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    uint8_t room = in.Byte();
    uint32_t capacity = room < 250 ? room : 1000u * (room - 249);
    Plan plan;
    BuildPlan(plan, in);
    Dispatch<0>(plan, capacity);
    return 0;
}
