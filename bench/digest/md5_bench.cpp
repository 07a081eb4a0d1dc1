// One MD5 digest of a 64-byte, 1 KiB and 1 MiB message, start to finish, against OpenSSL's
// MD5 primitives (its fastest path, with the same init, update and final steps as ours).
#include <string>

// The MD5 functions are deprecated in OpenSSL 3 but remain its fastest MD5.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include "bench_ratio.h"
#include "mire_digest.h"

namespace {

const std::string& Message(size_t size) {
    static std::string message;
    if (message.size() != size) {
        message.assign(size, '\0');
        uint32_t x = 1;
        for (char& c : message) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
    }
    return message;
}

void Md5Ours(benchmark::State& state) {
    const std::string& message = Message(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MireMd5Context context;
        MireMd5Init(&context);
        MireMd5Update(&context, message.data(), static_cast<uint32_t>(message.size()));
        MireMd5Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

void Md5OpenSsl(benchmark::State& state) {
    const std::string& message = Message(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MD5_CTX context;
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5_Init(&context);
        MD5_Update(&context, message.data(), message.size());
        MD5_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

BENCHMARK(Md5Ours)->ArgName("bytes")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Md5OpenSsl)->ArgName("bytes")->Arg(64)->Arg(1024)->Arg(1 << 20);

#define MIRE_MD5_PEER "OpenSSL's MD5_Init, MD5_Update, MD5_Final"
MIRE_BENCH_RATIO("Md5Ours/bytes:64", "Md5OpenSsl/bytes:64", MIRE_MD5_PEER);
MIRE_BENCH_RATIO("Md5Ours/bytes:1024", "Md5OpenSsl/bytes:1024", MIRE_MD5_PEER);
MIRE_BENCH_RATIO("Md5Ours/bytes:1048576", "Md5OpenSsl/bytes:1048576", MIRE_MD5_PEER);

}  // namespace
