// Growable UTF-16 and narrow texts, and the appends that convert between UTF-8 and UTF-16.
// One implementation serves both builders; they differ only in their unit.
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "mire_runtime.h"
#include "mire_text.h"

namespace {

// Below this capacity a buffer doubles when it grows; from here on it grows by a quarter.
constexpr uint32_t kLargeBuffer = 0x100000;

template <typename Unit>
uint32_t Length(const Unit* text) {
    const Unit* end = text;
    while (*end != 0)
        ++end;
    return static_cast<uint32_t>(end - text);
}

// The capacity a buffer grows to when it must hold `needed` bytes. The quarter is the
// integer capacity × 125 ÷ 100, computed without the product; the result stays within 32
// bits unless the needed size itself is larger, which the caller refuses.
uint64_t GrownCapacity(uint32_t capacity, uint64_t needed) {
    uint64_t grown = capacity < kLargeBuffer ? static_cast<uint64_t>(capacity) * 2
                                             : static_cast<uint64_t>(capacity) + capacity / 4;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    return needed > grown ? needed : grown;
}

template <typename Builder>
auto Init(Builder* builder, uint32_t capacity) -> decltype(builder->buffer) {
    using Unit = typename std::remove_pointer<decltype(builder->buffer)>::type;
    if (builder == nullptr) return nullptr;
    builder->buffer = nullptr;
    builder->capacity = 0;
    builder->length = 0;
    if (capacity == 0) return nullptr;
    // The smallest buffer still holds the terminator.
    if (capacity < sizeof(Unit)) capacity = sizeof(Unit);
    auto* buffer = static_cast<Unit*>(MireAlloc(capacity));
    if (buffer == nullptr) return nullptr;
    buffer[0] = 0;
    builder->buffer = buffer;
    builder->capacity = capacity;
    return buffer;
}

// Copies n units like memmove. Short pieces, the common case, are copied inline: every
// byte is read before any is written, so a source that overlaps the destination is safe.
template <typename Unit>
inline void CopyUnits(Unit* to, const Unit* from, uint32_t n) {
    const size_t bytes = static_cast<size_t>(n) * sizeof(Unit);
    char* d = reinterpret_cast<char*>(to);
    const char* s = reinterpret_cast<const char*>(from);
    if (bytes > 16) {
        memmove(d, s, bytes);
    } else if (bytes >= 8) {
        uint64_t head, tail;
        memcpy(&head, s, 8);
        memcpy(&tail, s + bytes - 8, 8);
        memcpy(d, &head, 8);
        memcpy(d + bytes - 8, &tail, 8);
    } else if (bytes >= 4) {
        uint32_t head, tail;
        memcpy(&head, s, 4);
        memcpy(&tail, s + bytes - 4, 4);
        memcpy(d, &head, 4);
        memcpy(d + bytes - 4, &tail, 4);
    } else if (bytes >= 2) {
        uint16_t head, tail;
        memcpy(&head, s, 2);
        memcpy(&tail, s + bytes - 2, 2);
        memcpy(d, &head, 2);
        memcpy(d + bytes - 2, &tail, 2);
    } else if (bytes == 1) {
        d[0] = s[0];
    }
}

template <typename Builder, typename Unit>
Unit* Append(Builder* builder, const Unit* source, uint32_t n) {
    if (builder == nullptr) return nullptr;
    if (source == nullptr || builder->buffer == nullptr) return builder->buffer;
    if (n == 0) n = Length(source);
    const uint64_t needed = (static_cast<uint64_t>(builder->length) + n + 1) * sizeof(Unit);
    if (needed > UINT32_MAX) return builder->buffer;
    if (needed > builder->capacity) {
        // The source may lie in the buffer itself; it is found again after the move.
        const uintptr_t start = reinterpret_cast<uintptr_t>(builder->buffer);
        const uintptr_t from = reinterpret_cast<uintptr_t>(source);
        const bool inside = from >= start && from - start < builder->capacity;
        const uint32_t capacity = static_cast<uint32_t>(GrownCapacity(builder->capacity, needed));
        auto* grown = static_cast<Unit*>(MireRealloc(builder->buffer, capacity));
        if (grown == nullptr) return builder->buffer;
        if (inside)
            source = reinterpret_cast<const Unit*>(reinterpret_cast<char*>(grown) + (from - start));
        builder->buffer = grown;
        builder->capacity = capacity;
    }
    CopyUnits(builder->buffer + builder->length, source, n);
    builder->length += n;
    builder->buffer[builder->length] = 0;
    return builder->buffer;
}

template <typename Builder>
void Free(Builder* builder) {
    if (builder == nullptr) return;
    MireFree(builder->buffer);
    builder->buffer = nullptr;
    builder->capacity = 0;
    builder->length = 0;
}

// A temporary block of the heap, released when it goes out of scope.
class Temporary {
  public:
    explicit Temporary(uint64_t size)
        : block_(size <= UINT32_MAX ? MireAlloc(static_cast<uint32_t>(size)) : nullptr),
          size_(static_cast<uint32_t>(size)) {}
    ~Temporary() { MireFree(block_); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    template <typename T>
    T* as() const {
        return static_cast<T*>(block_);
    }
    uint32_t size() const { return size_; }

  private:
    void* block_;
    uint32_t size_;
};

// The number of units to convert from a text of which n are readable: with n = 0 the whole
// text, otherwise n, provided that the text ends within them.
template <typename Unit>
bool ReadableCount(const Unit* text, uint32_t* n) {
    if (*n == 0) {
        *n = Length(text);
        return true;
    }
    for (uint32_t i = 0; i < *n; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" {

MireWChar* MireWideBuilderInit(MireWideBuilder* builder, uint32_t capacity) {
    return Init(builder, capacity);
}

char* MireTextBuilderInit(MireTextBuilder* builder, uint32_t capacity) {
    return Init(builder, capacity);
}

MireWChar* MireWideBuilderAppend(MireWideBuilder* builder, const MireWChar* units, uint32_t n) {
    return Append(builder, units, n);
}

char* MireTextBuilderAppend(MireTextBuilder* builder, const char* bytes, uint32_t n) {
    return Append(builder, bytes, n);
}

void MireWideBuilderFree(MireWideBuilder* builder) {
    Free(builder);
}

void MireTextBuilderFree(MireTextBuilder* builder) {
    Free(builder);
}

MireWChar* MireWideBuilderAppendUtf8(MireWideBuilder* builder, const char* text, uint32_t n) {
    if (builder == nullptr) return nullptr;
    if (text == nullptr || builder->buffer == nullptr || !ReadableCount(text, &n))
        return builder->buffer;
    Temporary wide(2 * static_cast<uint64_t>(n) + 2);
    if (wide.as<MireWChar>() == nullptr) return builder->buffer;
    uint32_t size = wide.size();
    if (MireUtf8ToUtf16(wide.as<MireWChar>(), &size, text) == MIRE_OK)
        Append(builder, wide.as<MireWChar>(), size / 2 - 1);
    return builder->buffer;
}

MireWChar* MireWideBuilderAppendText(MireWideBuilder* builder, const MireTextBuilder* text) {
    if (builder == nullptr) return nullptr;
    if (text == nullptr || text->buffer == nullptr || builder->buffer == nullptr)
        return builder->buffer;
    Temporary wide(static_cast<uint64_t>(text->length) * 2 + 2);
    if (wide.as<MireWChar>() == nullptr) return builder->buffer;
    uint32_t size = wide.size();
    if (MireUtf8ToUtf16(wide.as<MireWChar>(), &size, text->buffer) != MIRE_OK)
        return builder->buffer;
    return Append(builder, wide.as<MireWChar>(), size / 2 - 1);
}

char* MireTextBuilderAppendWide(MireTextBuilder* builder, const MireWChar* text, uint32_t n) {
    if (builder == nullptr) return nullptr;
    if (text == nullptr || builder->buffer == nullptr || !ReadableCount(text, &n))
        return builder->buffer;
    Temporary narrow(static_cast<uint64_t>(n) + 1);
    if (narrow.as<char>() == nullptr) return builder->buffer;
    uint32_t size = narrow.size();
    if (MireUtf16ToUtf8(narrow.as<char>(), &size, text) == MIRE_OK)
        Append(builder, narrow.as<char>(), size - 1);
    return builder->buffer;
}

}  // extern "C"
