// The login's RSA work beside OpenSSL's own: a 1024-bit key pair is generated at every login, and
// each block of the key exchange is one raw public or private operation.

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "security/Rsa0.h"

namespace {

// Makes a fresh 1024-bit RSA key through OpenSSL's provider interface. The caller owns the result
// and must release it with EVP_PKEY_free.
EVP_PKEY* openSslKey(unsigned exponent) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM* e = BN_new();
    BN_set_word(e, exponent);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
    // The set1 call leaves e with this function, which is why it is freed below, once the key is
    // generated.
    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e);
    EVP_PKEY_generate(ctx, &key);
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// The blobs live outside the loop and are reused, so an iteration times the generation alone.
void Rsa0GenerateKey(benchmark::State& state) {
    RsaPublicKeyBlob pub;
    RsaPrivateKeyBlob priv;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rsa0_generate_key(1024, static_cast<int>(state.range(0)), &pub, &priv));
    }
}

void Rsa0GenerateKeyAlt(benchmark::State& state) {
    RsaPublicKeyBlob pub;
    RsaPrivateKeyBlob priv;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rsa0_generate_key_alt(1024, static_cast<int>(state.range(0)), &pub, &priv));
    }
}

void OpenSslGenerateKey(benchmark::State& state) {
    const unsigned exponent = state.range(0) == 0 ? 3 : 65537;
    for (auto _ : state) {
        // Freeing inside the loop keeps keys from piling up over the run; the time therefore
        // includes the release and the context's setup.
        EVP_PKEY_free(openSslKey(exponent));
    }
}

struct Keys {
    RsaPublicKeyBlob pub{};
    RsaPrivateKeyBlob priv{};
    EVP_PKEY* evp = nullptr;
    // 128 bytes is the size of a 1024-bit modulus. Raw RSA needs a number below the modulus: the
    // leading byte 0x5A has its top bit clear, while a full 1024-bit modulus has it set, so the
    // block fits any such key.
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(128, 0x5A);
};

// One key pair of ours, the same key in OpenSSL's hands.
Keys& keys() {
    // Built on the first call and shared afterwards. The benchmarks call keys() before their
    // loops, so generating the keys is not timed.
    static Keys k = [] {
        Keys made;
        rsa0_generate_key(1024, 0, &made.pub, &made.priv);
        made.evp = openSslKey(3);
        return made;
    }();
    return k;
}

void Rsa0PublicBlock(benchmark::State& state) {
    Keys& k = keys();
    std::uint8_t out[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rsa0_public_block(out, nullptr, k.block.data(), 128, k.pub));
    }
}

void Rsa0PrivateBlock(benchmark::State& state) {
    Keys& k = keys();
    std::uint8_t out[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rsa0_private_block(out, nullptr, k.block.data(), 128, k.priv));
    }
}

void openSslRaw(benchmark::State& state, bool isPrivate) {
    Keys& k = keys();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k.evp, nullptr);
    if (isPrivate) {
        EVP_PKEY_decrypt_init(ctx);
    } else {
        EVP_PKEY_encrypt_init(ctx);
    }
    // Padding can be set only after the init call above. Without padding the input must be exactly
    // as long as the modulus, here 128 bytes.
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
    std::uint8_t out[128];
    for (auto _ : state) {
        // Holds the buffer's capacity on entry and the written length on return, so it is reset
        // for each call.
        std::size_t size = sizeof out;
        benchmark::DoNotOptimize(isPrivate ? EVP_PKEY_decrypt(ctx, out, &size, k.block.data(), 128)
                                           : EVP_PKEY_encrypt(ctx, out, &size, k.block.data(), 128));
    }
    EVP_PKEY_CTX_free(ctx);
}

void OpenSslRawPublic(benchmark::State& state) {
    openSslRaw(state, false);
}
void OpenSslRawPrivate(benchmark::State& state) {
    openSslRaw(state, true);
}

// Flag 0 is exponent 3 (what the login uses), 1 is 65537.
BENCHMARK(Rsa0GenerateKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Rsa0GenerateKeyAlt)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OpenSslGenerateKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Rsa0PublicBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenSslRawPublic)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rsa0PrivateBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenSslRawPrivate)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0) {
                // Seconds per iteration, whatever unit the table shows, so millisecond and
                // microsecond cases need no conversion.
                perIteration[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each string must equal the full name the library builds, argument and minimum time included:
    // Arg(0) with MinTime(2.0) gives "/0/min_time:2.000". If either changes there but not here,
    // the lookup below finds nothing and the pair's line is left out.
    const struct {
        const char* ours;
        const char* theirs;
    } pairs[] = {{"Rsa0GenerateKey/0/min_time:2.000", "OpenSslGenerateKey/0/min_time:2.000"},
                 {"Rsa0GenerateKey/1/min_time:2.000", "OpenSslGenerateKey/1/min_time:2.000"},
                 {"Rsa0GenerateKeyAlt/0/min_time:2.000", "OpenSslGenerateKey/0/min_time:2.000"},
                 {"Rsa0PublicBlock", "OpenSslRawPublic"},
                 {"Rsa0PrivateBlock", "OpenSslRawPrivate"}};
    std::printf("\nours / OpenSSL (time per operation):\n");
    for (const auto& p : pairs) {
        const auto a = reporter.perIteration.find(p.ours), b = reporter.perIteration.find(p.theirs);
        // A filter on the command line may have left out either side. Above 1 means ours is
        // slower: 30 ms against 20 ms prints 1.50.
        if (a != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second > 0) {
            std::printf("  %-40s %6.2f\n", p.ours, a->second / b->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
