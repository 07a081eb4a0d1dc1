// The event log on linux: the system logger's socket, written to as syslog(3) does, but with
// a socket and a buffer of the call's own. openlog/syslog keep process-wide state, keep a
// pointer to the identifier and take the text as a format; none of that suits a library.
//
// One entry is one datagram "<priority>Mmm dd hh:mm:ss tag[pid]: text" (a stream socket, where
// the logger only offers one, gets the same bytes and a zero byte to end them).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "runtime_platform.h"

namespace mire::platform {
namespace {

constexpr const char kLoggerSocket[] = "/dev/log";
constexpr int kFacilityUser = 1 << 3;

// Severities of the system logger.
constexpr int kErr = 3;
constexpr int kWarning = 4;
constexpr int kNotice = 5;
constexpr int kInfo = 6;

struct Priority {
    uint16_t type;
    int severity;
};
// Never the type number itself: 0 would be an emergency, broadcast to every terminal.
constexpr Priority kPriorities[] = {
    {MIRE_EVENT_SUCCESS, kInfo},         {MIRE_EVENT_ERROR, kErr},
    {MIRE_EVENT_WARNING, kWarning},      {MIRE_EVENT_INFORMATION, kInfo},
    {MIRE_EVENT_AUDIT_SUCCESS, kNotice}, {MIRE_EVENT_AUDIT_FAILURE, kWarning},
};

int Severity(uint16_t type) {
    for (const Priority& p : kPriorities) {
        if (p.type == type) return p.severity;
    }
    return kInfo;
}

constexpr uint32_t kTagBytes = 32;
constexpr uint32_t kMessageUnits = 1023;
// UTF-8 of 1023 UTF-16 units and the terminator.
constexpr uint32_t kTextBytes = kMessageUnits * 3 + 1;
constexpr uint32_t kDataShown = 256;
// Header ("<nnn>", the time stamp, the tag, "[pid]: "), the text with every byte escaped to at
// most four, the data's hex, its frame, and the zero byte of a stream.
constexpr uint32_t kDatagramBytes = 64 + kTagBytes + kMessageUnits * 4 + kDataShown * 2 + 64;

struct LogSource {
    int socket;
    bool stream;
    char tag[kTagBytes + 1];
    char text[kTextBytes];
    char datagram[kDatagramBytes];
};

// The source as a tag the logger reads back unchanged: ASCII letters, digits, '.', '_' and
// '-', every other unit one '_'.
void MakeTag(const MireWChar* source, char* tag) {
    uint32_t n = 0;
    for (; n < kTagBytes && source[n] != 0; ++n) {
        const MireWChar c = source[n];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        tag[n] = kept ? static_cast<char>(c) : '_';
    }
    if (n == 0) {
        memcpy(tag, "mire", 5);
        return;
    }
    tag[n] = '\0';
}

int Connect(int type) {
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, kLoggerSocket, sizeof kLoggerSocket);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// Appends to the datagram, which is sized so that nothing can pass its end.
class Writer {
  public:
    explicit Writer(char* out) : out_(out) {}
    void Put(char c) { out_[length_++] = c; }
    void Put(const char* text) {
        while (*text != '\0')
            Put(*text++);
    }
    void Number(uint64_t value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            Put(digits[--n]);
    }
    void TwoDigits(int value, char lead) {
        Put(value < 10 ? lead : static_cast<char>('0' + value / 10));
        Put(static_cast<char>('0' + value % 10));
    }
    size_t length() const { return length_; }

  private:
    char* out_;
    size_t length_ = 0;
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kHex[] = "0123456789ABCDEF";

// "Mmm dd hh:mm:ss " in local time, the day padded with a space, whatever the locale.
void PutTimeStamp(Writer& w) {
    const time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) memset(&local, 0, sizeof local);
    w.Put(kMonths[local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0]);
    w.Put(' ');
    w.TwoDigits(local.tm_mday, ' ');
    w.Put(' ');
    w.TwoDigits(local.tm_hour, '0');
    w.Put(':');
    w.TwoDigits(local.tm_min, '0');
    w.Put(':');
    w.TwoDigits(local.tm_sec, '0');
    w.Put(' ');
}

// Control characters as a backslash and three octal digits, a backslash doubled: the text
// stays one line and reads back unambiguously.
void PutText(Writer& w, const char* text) {
    for (; *text != '\0'; ++text) {
        const auto c = static_cast<unsigned char>(*text);
        if (c < 0x20 || c == 0x7F) {
            w.Put('\\');
            w.Put(static_cast<char>('0' + (c >> 6)));
            w.Put(static_cast<char>('0' + ((c >> 3) & 7)));
            w.Put(static_cast<char>('0' + (c & 7)));
        } else {
            if (c == '\\') w.Put('\\');
            w.Put(static_cast<char>(c));
        }
    }
}

// " [data N bytes: 0A1B...]", of the first kDataShown bytes at most.
void PutData(Writer& w, const unsigned char* data, uint32_t size) {
    w.Put(" [data ");
    w.Number(size);
    w.Put(" bytes: ");
    const uint32_t shown = size < kDataShown ? size : kDataShown;
    for (uint32_t i = 0; i < shown; ++i) {
        w.Put(kHex[data[i] >> 4]);
        w.Put(kHex[data[i] & 0xF]);
    }
    if (shown < size) w.Put("...");
    w.Put(']');
}

}  // namespace

void* RegisterLogSource(const MireWChar* source) {
    auto* record = static_cast<LogSource*>(MireAlloc(sizeof(LogSource)));
    if (record == nullptr) return nullptr;
    record->stream = false;
    record->socket = Connect(SOCK_DGRAM);
    if (record->socket < 0 && errno == EPROTOTYPE) {
        record->stream = true;
        record->socket = Connect(SOCK_STREAM);
    }
    if (record->socket < 0) {
        MireFree(record);
        return nullptr;
    }
    MakeTag(source, record->tag);
    return record;
}

bool ReportLogEntry(void* source, uint16_t type, uint16_t, uint32_t, const MireWChar* message,
                    const void* data, uint32_t dataSize) {
    auto* record = static_cast<LogSource*>(source);
    uint32_t size = sizeof record->text;
    if (MireUtf16ToUtf8(record->text, &size, message) != MIRE_OK) return false;

    Writer w(record->datagram);
    w.Put('<');
    w.Number(static_cast<uint64_t>(kFacilityUser | Severity(type)));
    w.Put('>');
    PutTimeStamp(w);
    w.Put(record->tag);
    w.Put('[');
    w.Number(static_cast<uint64_t>(getpid()));
    w.Put("]: ");
    PutText(w, record->text);
    if (dataSize != 0) PutData(w, static_cast<const unsigned char*>(data), dataSize);
    if (record->stream) w.Put('\0');
    const ssize_t sent = send(record->socket, record->datagram, w.length(), MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(w.length());
}

bool DeregisterLogSource(void* source) {
    auto* record = static_cast<LogSource*>(source);
    const bool closed = close(record->socket) == 0;
    MireFree(record);
    return closed;
}

}  // namespace mire::platform
