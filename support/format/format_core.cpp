// FormatCore: the main loop of the format engine. Literal runs go straight to the bounded
// sink; each "%" starts a directive that is read by the grammar, converted into a body
// and laid out as a field (padding, sign or prefix, minimum digits, body).
//
// Sections: arguments; reading a directive; the conversions; the field; the loop.
//
// Nothing here touches the heap but "S", whose UTF-8 buffer the call owns and releases on
// every path; integer digits are written right to left into a work area on the stack.
#include <cmath>
#include <stdarg.h>
#include <string.h>

#include <type_traits>

#include "format_internal.h"
#include "format_directive.h"
#include "mire_runtime.h"

namespace mire::format {

namespace {

constexpr char kNullText[] = "(null)";
constexpr int32_t kNullLength = 6;
// Octal digits of a 32-bit value and the alternate "0", or hex digits of a 64-bit pointer.
constexpr int32_t kWorkSize = 24;

// ---- Arguments ----

// The caller's arguments, read in place in the order the format asks for them (a single
// walk needs no copy). A list given as a parameter has the decayed type of va_list: on
// 64-bit linux, where va_list is an array, a pointer to the caller's list. On Windows
// va_list is a pointer already, and on 64-bit Windows its type carries an attribute that a
// template argument would drop, so it is named as it is. Integers and characters are read
// as 32 bits and pointers whole (mire_format.h lays out the slots of each target).
#if defined(_WIN32)
using ArgumentList = va_list;
#else
using ArgumentList = std::decay_t<va_list>;
#endif

struct Arguments {
    ArgumentList& list;

    int32_t Int32() { return va_arg(list, int32_t); }
    uint32_t Uint32() { return va_arg(list, uint32_t); }
    const void* Pointer() { return va_arg(list, const void*); }
    double Double() { return va_arg(list, double); }
};

// The UTF-8 form of an "S" argument, released when it is replaced and when the call ends.
class WideText {
  public:
    WideText() = default;
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    ~WideText() {
        if (block_ != nullptr) MireFree(block_);
    }

    void Hold(char* block) {
        if (block_ != nullptr) MireFree(block_);
        block_ = block;
    }

  private:
    char* block_ = nullptr;
};

int32_t ClampLength(size_t length) {
    return length < INT32_MAX ? static_cast<int32_t>(length) : INT32_MAX;
}

// At most `limit` bytes of `text` (limit -1: no limit), never past its first NUL.
int32_t BoundedLength(const char* text, int32_t limit) {
    if (limit < 0) return ClampLength(strlen(text));
    const void* nul = memchr(text, 0, static_cast<size_t>(limit));
    return nul != nullptr ? static_cast<int32_t>(static_cast<const char*>(nul) - text) : limit;
}

// ---- Reading a directive ----

// Accumulates decimal digits from `p` onwards, wrapping past 32 bits as a plain unsigned sum
// would, and leaves `p` on the first character after them.
int32_t ReadNumber(const char*& p, uint32_t value) {
    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    return static_cast<int32_t>(value);
}

// Reads flags, width, precision and modifiers up to the byte that ends the directive,
// and returns that byte (NUL when the format ends inside the directive). `p` is left on
// the character after it.
char ReadDirective(const char*& p, FormatDirective& directive, Arguments& args) {
    for (;;) {
        const char c = *p++;
        switch (c) {
            case ' ':
                if (directive.sign == 0) directive.sign = ' ';
                break;
            case '+':
                directive.sign = '+';
                break;
            case '-':
                directive.flags |= FMT_LEFT_ADJUST;
                break;
            case '#':
                directive.flags |= FMT_ALTERNATE;
                break;
            case '0':
                directive.flags |= FMT_ZERO_PAD;
                break;
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                directive.width = ReadNumber(p, static_cast<uint32_t>(c - '0'));
                break;
            case '*': {
                const int32_t width = args.Int32();
                if (width < 0) directive.flags |= FMT_LEFT_ADJUST;
                // The magnitude of the most negative value stays negative: no padding then.
                directive.width =
                    width < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(width)) : width;
                break;
            }
            case '.': {
                int32_t precision;
                if (*p == '*') {
                    ++p;
                    precision = args.Int32();
                } else {
                    precision = ReadNumber(p, 0);
                }
                directive.precision = precision < 0 ? -1 : precision;
                break;
            }
            case 'h':
                directive.flags |= FMT_SHORT;
                break;
            case 'l':
                directive.flags |= FMT_LONG;
                break;
            case 'L':
                directive.flags |= FMT_LONG_DOUBLE;
                break;
            default:
                return c;
        }
    }
}

// ---- The conversions ----

bool ShortOnly(uint32_t flags) {
    return (flags & (FMT_SHORT | FMT_LONG)) == FMT_SHORT;
}

// An unsigned argument: the slot whole, or with "h" alone its low 16 bits.
uint32_t UnsignedArgument(Arguments& args, uint32_t flags) {
    const uint32_t value = args.Uint32();
    return ShortOnly(flags) ? value & 0xFFFF : value;
}

// The body of an integer conversion: minimum digits from the precision, which also cancels
// "0"; nothing for a zero value with a precision of 0, else the digits.
inline void IntegerBody(FormatDirective& directive, uintptr_t value, uint32_t base,
                        const char* table, char* workEnd) {
    directive.minimum = directive.precision;
    if (directive.precision >= 0) directive.flags &= ~FMT_ZERO_PAD;
    if (value == 0 && directive.precision == 0) {
        directive.body = workEnd;
        directive.size = 0;
        return;
    }
    directive.body =
        FormatUnsignedDigits(value, base, table, (directive.flags & FMT_ALTERNATE) != 0, workEnd);
    directive.size = static_cast<int32_t>(workEnd - directive.body);
}

// Stores the produced count through the argument of "n" (a null pointer is skipped).
void StoreCount(const void* target, uint32_t flags, uint32_t produced) {
    if (target == nullptr) return;
    if (ShortOnly(flags)) {
        const int16_t count = static_cast<int16_t>(produced);
        memcpy(const_cast<void*>(target), &count, sizeof count);
    } else {
        const int32_t count = static_cast<int32_t>(produced);
        memcpy(const_cast<void*>(target), &count, sizeof count);
    }
}

// The body of "S": the UTF-8 form of the text, held by `wide`. False when the text is not
// valid UTF-16 or no memory was had for its UTF-8 form.
bool WideBody(FormatDirective& directive, const MireWChar* text, WideText& wide) {
    uint32_t size = 0;
    if (MireUtf16ToUtf8(nullptr, &size, text) != MIRE_OK) return false;
    char* block = static_cast<char*>(MireAlloc(size));
    if (block == nullptr) return false;
    wide.Hold(block);
    if (MireUtf16ToUtf8(block, &size, text) != MIRE_OK) return false;
    const int32_t length = ClampLength(size - 1);
    directive.body = block;
    directive.size =
        directive.precision >= 0 && directive.precision < length ? directive.precision : length;
    return true;
}

// The body of a floating conversion. False when the digits could not be had.
bool FloatBody(FormatDirective& directive, double value) {
    if (!std::isfinite(value)) {
        if (std::isinf(value)) {
            if (value < 0) directive.sign = '-';
            directive.body = "Inf";
        } else {
            directive.body = "NaN";
        }
        directive.size = 3;
        return true;
    }
    if (directive.letter == 'f' && directive.precision != 0) directive.flags |= FMT_ALTERNATE;
    directive.precision = FloatPrecision(directive.letter, directive.precision);
    directive.flags |= FMT_FLOAT;
    if (!FormatFloatDigits(value, directive.letter, directive.precision, directive.flags,
                           &directive.floating))
        return false;
    LayOutFloat(&directive);
    return true;
}

// ---- The field ----

void AssembleField(FormatOutput& out, const FormatDirective& directive) {
    int64_t fieldsize = directive.size;
    if (directive.sign != 0)
        fieldsize += 1;
    else if (directive.flags & FMT_HEX_PREFIX)
        fieldsize += 2;
    const int64_t realsize = directive.minimum > fieldsize ? directive.minimum : fieldsize;
    const int64_t padding = directive.width - realsize;
    const uint32_t adjust = directive.flags & (FMT_LEFT_ADJUST | FMT_ZERO_PAD);

    if (adjust == 0) out.Pad(kSpaceRow, padding);
    if (directive.sign != 0) {
        out.FormatAppend(&directive.sign, 1);
    } else if (directive.flags & FMT_HEX_PREFIX) {
        const char prefix[2] = {'0', directive.letter == 'X' ? 'X' : 'x'};
        out.FormatAppend(prefix, 2);
    }
    if (adjust == FMT_ZERO_PAD) out.Pad(kZeroRow, padding);
    out.Pad(kZeroRow, directive.minimum - fieldsize);
    if (directive.flags & FMT_FLOAT)
        AppendFloatBody(&out, directive);
    else
        out.FormatAppend(directive.body, directive.size);
    if (adjust & FMT_LEFT_ADJUST) out.Pad(kSpaceRow, padding);

    out.produced += static_cast<uint32_t>(directive.width > realsize ? directive.width : realsize);
}

// ---- The loop ----

// Appends the literal run from `p` up to the next "%" or the end of the format, and leaves `p`
// there.
inline void LiteralRun(FormatOutput& out, const char*& p) {
    const char* run = p;
    while (*p != '\0' && *p != '%')
        ++p;
    if (p != run) {
        const int32_t length = ClampLength(static_cast<size_t>(p - run));
        out.FormatAppend(run, length);
        out.produced += static_cast<uint32_t>(length);
    }
}

// A bare "%d" or "%s", the commonest directives, has no padding, no precision and no prefix:
// its body is its field, so the grammar and the field are skipped. With `p` just after the
// "%": true when the directive was one of them, `p` then after it.
inline bool BareDirective(FormatOutput& out, const char*& p, Arguments& args) {
    if (*p == 'd') {
        ++p;
        const int32_t value = args.Int32();
        const uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        char digits[kWorkSize];
        char* const end = digits + kWorkSize;
        char* first = FormatUnsignedDigits(magnitude, 10, kLowerDigits, false, end);
        if (value < 0) *--first = '-';
        const int32_t size = static_cast<int32_t>(end - first);
        out.FormatAppend(first, size);
        out.produced += static_cast<uint32_t>(size);
        return true;
    }
    if (*p == 's') {
        ++p;
        const char* text = static_cast<const char*>(args.Pointer());
        if (text == nullptr) text = kNullText;
        const int32_t size = BoundedLength(text, -1);
        out.FormatAppend(text, size);
        out.produced += static_cast<uint32_t>(size);
        return true;
    }
    return false;
}

// Any other directive, with `p` just after its "%": read by the grammar, converted and laid out
// as a field, `p` then after it. False when the format ends inside the directive or the
// conversion stops the output ("S" of text that is not UTF-16, or no memory for its UTF-8).
bool Directive(FormatOutput& out, const char*& p, Arguments& args, WideText& wide) {
    FormatDirective directive;
    directive.flags = 0;
    directive.width = 0;
    directive.precision = -1;
    directive.sign = 0;
    directive.minimum = 0;
    char work[kWorkSize];
    char* const workEnd = work + kWorkSize;

    const char letter = ReadDirective(p, directive, args);
    if (letter == '\0') return false;
    directive.letter = letter;
    bool stop = false;
    switch (letter) {
        case 'D':
            directive.flags |= FMT_LONG;
            [[fallthrough]];
        case 'd':
        case 'i': {
            int32_t value = args.Int32();
            if (ShortOnly(directive.flags)) value = static_cast<int16_t>(value);
            uint32_t magnitude = static_cast<uint32_t>(value);
            if (value < 0) {
                directive.sign = '-';
                magnitude = 0u - magnitude;
            }
            IntegerBody(directive, magnitude, 10, kLowerDigits, workEnd);
            break;
        }
        case 'U':
        case 'O':
            directive.flags |= FMT_LONG;
            [[fallthrough]];
        case 'u':
        case 'o': {
            const uint32_t base = letter == 'o' || letter == 'O' ? 8 : 10;
            directive.sign = 0;
            IntegerBody(directive, UnsignedArgument(args, directive.flags), base, kLowerDigits,
                        workEnd);
            break;
        }
        case 'x':
        case 'X': {
            const uint32_t value = UnsignedArgument(args, directive.flags);
            directive.sign = 0;
            if ((directive.flags & FMT_ALTERNATE) && value != 0) directive.flags |= FMT_HEX_PREFIX;
            IntegerBody(directive, value, 16, letter == 'x' ? kLowerDigits : kUpperDigits, workEnd);
            break;
        }
        case 'p':
            directive.sign = 0;
            directive.flags |= FMT_HEX_PREFIX;
            IntegerBody(directive, reinterpret_cast<uintptr_t>(args.Pointer()), 16, kLowerDigits,
                        workEnd);
            break;
        case 'c':
            work[0] = static_cast<char>(args.Int32());
            directive.sign = 0;
            directive.body = work;
            directive.size = 1;
            break;
        case 's': {
            const char* text = static_cast<const char*>(args.Pointer());
            directive.sign = 0;
            directive.body = text != nullptr ? text : kNullText;
            directive.size = BoundedLength(directive.body, directive.precision);
            break;
        }
        case 'S': {
            const MireWChar* text = static_cast<const MireWChar*>(args.Pointer());
            directive.sign = 0;
            if (text != nullptr) {
                stop = !WideBody(directive, text, wide);
            } else {
                directive.body = kNullText;
                directive.size = directive.precision >= 0 && directive.precision < kNullLength
                                     ? directive.precision
                                     : kNullLength;
            }
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            stop = !FloatBody(directive, args.Double());
            break;
        case 'n':
            StoreCount(args.Pointer(), directive.flags, out.produced);
            break;
        default:
            work[0] = letter;
            directive.sign = 0;
            directive.body = work;
            directive.size = 1;
            break;
    }
    if (stop) return false;
    if (letter != 'n') AssembleField(out, directive);
    return true;
}

// The rest of the format from the directive just after the "%" at `p`, with the stack space
// and the "S" buffers that only the directives other than the bare ones need.
[[gnu::noinline]] void FormatDirectives(FormatOutput& out, const char* p, Arguments& args) {
    WideText wide;
    for (;;) {
        if (!BareDirective(out, p, args) && !Directive(out, p, args, wide)) return;
        LiteralRun(out, p);
        if (*p == '\0') return;
        ++p;
    }
}

}  // namespace

int32_t FormatCore(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format,
                   va_list arguments) {
    if (truncated != nullptr) *truncated = 0;
    FormatOutput out{buffer, 0, static_cast<int32_t>(capacity - 1), truncated, 0};
    Arguments args{arguments};

    // Literal runs and bare directives here, without the frame that the others need; the
    // output state stays in registers until the others take it over. An absent format reads
    // as the empty one, as every other operation of the layer answers an absent argument
    // without reading through it.
    const char* p = format != nullptr ? format : "";
    for (;;) {
        LiteralRun(out, p);
        if (*p == '\0') break;
        ++p;
        if (!BareDirective(out, p, args)) {
            FormatOutput rest = out;
            FormatDirectives(rest, p, args);
            out = rest;
            break;
        }
    }

    if (buffer != nullptr && capacity != 0) buffer[out.stored] = '\0';
    return static_cast<int32_t>(out.stored);
}

}  // namespace mire::format
