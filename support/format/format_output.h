// The bounded sink of the format engine: the one place where output bytes are stored, and
// the padding that goes through it. Internal to the format subsystem.
#ifndef MIRE_FORMAT_OUTPUT_H
#define MIRE_FORMAT_OUTPUT_H

#include <stdint.h>
#include <string.h>

namespace mire::format {

// The constant rows that padding of any length is cut from.
inline constexpr int32_t kPadRun = 16;
inline constexpr char kSpaceRow[] = "                ";
inline constexpr char kZeroRow[] = "0000000000000000";

// One call's output. `room` starts at capacity - 1 (one byte stays for the terminator), held
// signed, so a capacity of 0 or above 2^31 leaves it negative: nothing is appended then and
// no truncation is reported. Without a buffer nothing is stored, but `stored` and `room` move
// exactly as if it were given.
struct FormatOutput {
    char* buffer;         // null to measure only
    uint32_t stored;      // bytes stored (or that would have been), the cursor
    int32_t room;         // bytes that may still be stored
    uint32_t* truncated;  // the caller's flag, or null
    uint32_t produced;    // every byte of the unlimited output; wraps past 2^32

    // Appends the first `length` bytes of `text` that fit; dropped bytes set the truncation
    // flag once the room is used up.
    void FormatAppend(const char* text, int32_t length) {
        if (length <= 0 || room < 0) return;
        const int32_t taken = length < room ? length : room;
        if (buffer != nullptr) Copy(buffer + stored, text, taken);
        stored += static_cast<uint32_t>(taken);
        room -= taken;
        if (taken < length && truncated != nullptr) *truncated = 1;
    }

    // Copies short pieces (most of them) with a few overlapping moves rather than a call.
    static void Copy(char* to, const char* from, int32_t length) {
        if (length > 16) {
            memcpy(to, from, static_cast<uint32_t>(length));
        } else if (length >= 8) {
            memcpy(to, from, 8);
            memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4) {
            memcpy(to, from, 4);
            memcpy(to + length - 4, from + length - 4, 4);
        } else if (length >= 2) {
            memcpy(to, from, 2);
            memcpy(to + length - 2, from + length - 2, 2);
        } else if (length == 1) {
            *to = *from;
        }
    }

    // Appends `count` bytes of a padding row (nothing for a count of 0 or less) in runs of at
    // most 16. Once the room is used up a run stores nothing, so the loop stops there.
    void Pad(const char* row, int64_t count) {
        while (count > kPadRun && room > 0) {
            FormatAppend(row, kPadRun);
            count -= kPadRun;
        }
        if (count > 0) FormatAppend(row, static_cast<int32_t>(count < kPadRun ? count : kPadRun));
    }
};

}  // namespace mire::format

#endif
