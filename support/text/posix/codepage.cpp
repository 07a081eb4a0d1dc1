// Code pages through iconv.
//
// The ANSI code page is the character set of the process's locale, named by the
// environment as setlocale(LC_ALL, "") would read it (LC_ALL, then LC_CTYPE, then LANG; an
// empty variable counts as unset) but without changing the process's locale, so a program
// that never called setlocale is not read as the C locale:
//  - a name with a character set ("de_DE.ISO-8859-1", "C.UTF-8", "sr_RS.UTF-8@latin") uses
//    that character set, whether or not the locale is installed;
//  - a name without one ("de_DE") uses the character set of the installed locale;
//  - "C", "POSIX", no name at all, and an uninstalled name without a character set are the C
//    locale, whose character set is ASCII.
// The environment is read at every conversion, so a change applies to the next one; as with
// setlocale, the environment must not change while another thread converts.
// Code page 437 is iconv's "IBM437".
//
// Replacements match the Windows converters: a character the target lacks (and a lone
// surrogate) becomes "?", one per UTF-16 unit as on Windows; a byte sequence invalid in the
// source character set becomes U+FFFD, one per byte.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <bit>
#include <initializer_list>

#include "text_platform.h"

namespace mire::platform {

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kOemCharset = "IBM437";
constexpr const char* kCLocaleCharset = "ANSI_X3.4-1968";

// Holds the name of a character set; longer names than this are not real ones.
struct CharsetName {
    char text[64];
};

const char* LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

// iconv reads suffixes such as "//TRANSLIT" as options; a character set taken from the
// environment never carries them, so a name with a slash is refused.
bool Store(CharsetName* name, const char* text, size_t length) {
    if (length == 0 || length >= sizeof name->text || memchr(text, '/', length) != nullptr)
        return false;
    memcpy(name->text, text, length);
    name->text[length] = '\0';
    return true;
}

// The character set of the locale the environment names; false when the name cannot be
// one.
bool AnsiCharset(CharsetName* name) {
    const char* locale = LocaleName();
    const char* dot = strchr(locale, '.');
    if (dot != nullptr) {
        const char* charset = dot + 1;
        return Store(name, charset, strcspn(charset, "@"));
    }
    if (locale[0] != '\0' && strcmp(locale, "C") != 0 && strcmp(locale, "POSIX") != 0) {
        locale_t installed = newlocale(LC_CTYPE_MASK, locale, static_cast<locale_t>(0));
        if (installed != static_cast<locale_t>(0)) {
            const char* charset = nl_langinfo_l(CODESET, installed);
            const bool stored = charset != nullptr && Store(name, charset, strlen(charset));
            freelocale(installed);
            if (stored) return true;
        }
    }
    return Store(name, kCLocaleCharset, strlen(kCLocaleCharset));
}

// Opens a converter between UTF-16 and the code page; false when iconv knows no such
// character set.
bool Open(CodePage page, bool toWide, iconv_t* converter) {
    CharsetName ansi;
    const char* charset = kOemCharset;
    if (page == CodePage::Ansi) {
        if (!AnsiCharset(&ansi)) return false;
        charset = ansi.text;
    }
    *converter = toWide ? iconv_open(kUtf16, charset) : iconv_open(charset, kUtf16);
    return *converter != reinterpret_cast<iconv_t>(-1);
}

// Collects iconv's output either in the caller's buffer or, when only counting, in a small
// scratch area that is reused.
class Sink {
  public:
    // A size of 0 only counts.
    Sink(char* out, size_t bytes)
        : counting_(bytes == 0),
          start_(counting_ ? scratch_ : out),
          cursor_(start_),
          left_(counting_ ? sizeof scratch_ : bytes) {}

    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    char** cursor() { return &cursor_; }
    size_t* left() { return &left_; }
    bool counting() const { return counting_; }

    // The bytes produced so far.
    size_t Produced() const { return counted_ + static_cast<size_t>(cursor_ - start_); }

    // Makes room again after the scratch area filled up.
    void Rewind() {
        counted_ += static_cast<size_t>(cursor_ - start_);
        cursor_ = start_;
        left_ = sizeof scratch_;
    }

    // Adds the bytes of a replacement; false when the caller's buffer has no room for them.
    bool Put(const void* bytes, size_t length) {
        if (left_ < length) {
            if (!counting_) return false;
            Rewind();
        }
        memcpy(cursor_, bytes, length);
        cursor_ += length;
        left_ -= length;
        return true;
    }

  private:
    char scratch_[256];
    bool counting_;
    char* start_;
    char* cursor_;
    size_t left_;
    size_t counted_ = 0;
};

// What stands in for a piece of input that iconv refuses, and how much input it replaces.
struct Replacement {
    const void* bytes;
    size_t length;
    size_t inputStep;
};

// Converts `inBytes` bytes through the converter into the sink. False when the caller's
// buffer is too small or iconv fails for another reason than a refused character.
bool Run(iconv_t converter, const char* in, size_t inBytes, Sink* sink,
         const Replacement& replacement) {
    char* source = const_cast<char*>(in);
    size_t left = inBytes;
    bool flushing = false;
    for (;;) {
        // Once all input is read, a stateful character set may still have to close its
        // shift state.
        const size_t result = flushing
                                  ? iconv(converter, nullptr, nullptr, sink->cursor(), sink->left())
                                  : iconv(converter, &source, &left, sink->cursor(), sink->left());
        if (result != static_cast<size_t>(-1)) {
            if (flushing) return true;
            flushing = true;
            continue;
        }
        if (errno == E2BIG) {
            if (!sink->counting()) return false;
            sink->Rewind();
        } else if (!flushing && (errno == EILSEQ || errno == EINVAL)) {
            if (!sink->Put(replacement.bytes, replacement.length)) return false;
            const size_t step = left < replacement.inputStep ? left : replacement.inputStep;
            source += step;
            left -= step;
        } else {
            return false;
        }
    }
}

}  // namespace

uint32_t NarrowToWide(CodePage page, const char* in, MireWChar* out, uint32_t room) {
    if (room != 0 && out == nullptr) return 0;
    iconv_t converter;
    if (!Open(page, true, &converter)) return 0;
    Sink sink(reinterpret_cast<char*>(out), static_cast<size_t>(room) * 2);
    const MireWChar invalid = 0xFFFD;
    const bool done =
        Run(converter, in, strlen(in) + 1, &sink, Replacement{&invalid, sizeof invalid, 1});
    iconv_close(converter);
    const size_t units = sink.Produced() / 2;
    return done && units <= UINT32_MAX ? static_cast<uint32_t>(units) : 0;
}

uint32_t WideToNarrow(CodePage page, const MireWChar* in, char* out, uint32_t room) {
    if (room != 0 && out == nullptr) return 0;
    iconv_t converter;
    if (!Open(page, false, &converter)) return 0;
    size_t units = 0;
    while (in[units] != 0)
        ++units;
    Sink sink(out, room);
    const bool done = Run(converter, reinterpret_cast<const char*>(in), (units + 1) * 2, &sink,
                          Replacement{"?", 1, sizeof(MireWChar)});
    iconv_close(converter);
    const size_t bytes = sink.Produced();
    return done && bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}

}  // namespace mire::platform
