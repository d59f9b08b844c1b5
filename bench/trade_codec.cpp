// The trade body codec and the reply parser, with OpenSSL's DES-EDE3 ECB on the same bytes for scale.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/TextCodec.h"
#include "trade/ParseRecv.h"
#include "trade/TradeBodyCodec.h"

namespace {

// A query page of 300 rows as the server sends it (GB18030 text).
std::string queryPage() {
    // The first line announces the row count, 300, and the second describes the columns, three
    // fields to each. A row below carries eight values, for F120 to F1289; F0 closes the header
    // line and has no value in the rows.
    std::string text =
        "0|300|\r\nF120|资金账号|0|F123|股东代码|0|F140|证券代码|0|F141|证券名称|0|F130|买卖标志|1|"
        "F204|浮动盈亏|2|F300|余额|2|F1289|合计|0|F0|结束|0|\r\n";
    for (int i = 0; i < 300; ++i) {
        // Row 0 has 10001000, A123456780 and 601000 in its first three columns. std::to_string
        // writes six decimals, and the sixth column is negative up to row 67 (-12.250000) and
        // positive from row 68 (1.000000), so both signs occur.
        text += "1000" + std::to_string(1000 + i) + "|A12345678" + std::to_string(i % 10) + "|60" +
                std::to_string(1000 + i) + "|浦发银行|" + std::to_string(i % 2) + "|" +
                std::to_string(i * 13.25 - 900) + "|" + std::to_string(i * 101.5) + "|300|\r\n";
    }
    return utf8ToGb18030(text);
}

std::vector<std::uint8_t> padded(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    // Rounds up to a multiple of 24 with zero bytes: 25 becomes 48, 24 stays 24 and 0 stays 0.
    // That is also a whole number of 8-byte DES blocks, which a cipher without padding needs.
    out.resize((out.size() + 23) / 24 * 24, 0);
    return out;
}

std::vector<std::uint8_t> withHead(std::uint8_t compressed, std::uint8_t encrypted,
                                   const std::vector<std::uint8_t>& body) {
    // A head of 20 bytes with the two flags at offsets 2 and 3; the body starts at offset 20. The
    // flags only describe the body, so the caller must pass bytes already packed to match.
    std::vector<std::uint8_t> p = {0, 1, compressed, encrypted, 0, 7, 0, 1,   0,    0,
                                   0, 0, 0,          0,         0, 0, 0, '|', '\r', '\n'};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

const std::string& page() {
    static const std::string p = queryPage();
    return p;
}

// The buffer is transformed in place, so each iteration works on the output of the one before. The
// Decrypt case starts from the plain page too, which block decryption accepts like any other
// bytes.
void BM_Des3(benchmark::State& state, int mode) {
    des3_set_key_from_phrase("QKRW#$4562#39");
    auto buf = padded(page());
    for (auto _ : state) {
        des3_crypt_buffer(mode, buf.data(), buf.size());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK_CAPTURE(BM_Des3, Encrypt, 0);
BENCHMARK_CAPTURE(BM_Des3, Decrypt, 1);

void BM_OpenSslDesEde3Ecb(benchmark::State& state) {
    // Sets the key that des3_process_key() returns below. The benchmarks that need it set it
    // themselves, because a filter may run one of them alone.
    des3_set_key_from_phrase("QKRW#$4562#39");
    auto buf = padded(page());
    std::vector<std::uint8_t> out(buf.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, des3_process_key().data(), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &n, buf.data(), static_cast<int>(buf.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_OpenSslDesEde3Ecb);

void BM_ParsePage300Plain(benchmark::State& state) {
    const auto payload = withHead(0, 0, std::vector<std::uint8_t>(page().begin(), page().end()));
    for (auto _ : state) {
        ParseRecv r;
        r.parseit(payload);
        benchmark::DoNotOptimize(r.nrownum);
    }
}
BENCHMARK(BM_ParsePage300Plain);

// The page as the server sends it compressed and encrypted.
struct PackedPage {
    std::vector<std::uint8_t> packed;     // the zlib stream
    std::vector<std::uint8_t> encrypted;  // the stream padded and encrypted
};

const PackedPage& packedPage() {
    static const PackedPage p = [] {
        des3_set_key_from_phrase("QKRW#$4562#39");
        // Room for the worst case. compress2 takes size as the capacity and writes back the real
        // length, to which the vector is then cut.
        uLongf size = compressBound(page().size());
        PackedPage out;
        out.packed.resize(size);
        compress2(out.packed.data(), &size, reinterpret_cast<const Bytef*>(page().data()), page().size(), 6);
        out.packed.resize(size);
        // Only the copy to be encrypted is padded; packed keeps the exact stream for the inflate
        // benchmark.
        out.encrypted = padded(std::string(out.packed.begin(), out.packed.end()));
        des3_encrypt_buffer(out.encrypted.data(), out.encrypted.size());
        return out;
    }();
    return p;
}

void BM_ParsePage300EncryptedZlib(benchmark::State& state) {
    des3_set_key_from_phrase("QKRW#$4562#39");
    const auto payload = withHead(1, 1, packedPage().encrypted);
    for (auto _ : state) {
        ParseRecv r;
        r.bcompressed = 1;
        r.bencrypted = 1;
        r.rawlen = static_cast<std::int32_t>(page().size());
        r.parseit(payload);
        benchmark::DoNotOptimize(r.nrownum);
    }
    state.counters["body_bytes"] = static_cast<double>(packedPage().encrypted.size());
}
BENCHMARK(BM_ParsePage300EncryptedZlib);

// The floor of the encrypted and compressed page: OpenSSL's DES-EDE3 over the same ciphertext, then
// one inflate call over the whole stream into room for the whole page.
void BM_OpenSslDesEde3DecryptInflate(benchmark::State& state) {
    des3_set_key_from_phrase("QKRW#$4562#39");
    const auto& p = packedPage();
    std::vector<std::uint8_t> plain(p.encrypted.size() + 16);
    // Room beyond the whole page lets one inflate call run to the end of the stream.
    std::vector<std::uint8_t> text(page().size() + 1024);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        EVP_DecryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, des3_process_key().data(), nullptr);
        // With padding on, OpenSSL would hold back the last decrypted block until a final call;
        // with it off, the update returns everything.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, plain.data(), &n, p.encrypted.data(), static_cast<int>(p.encrypted.size()));
        benchmark::DoNotOptimize(plain.data());
        z_stream stream{};
        // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by
        // itself.
        inflateInit2(&stream, 15 + 32);
        // Reads the stored stream, not the bytes just decrypted, so the zero padding stays out of
        // the input.
        stream.next_in = const_cast<Bytef*>(p.packed.data());
        stream.avail_in = static_cast<uInt>(p.packed.size());
        stream.next_out = text.data();
        stream.avail_out = static_cast<uInt>(text.size());
        inflate(&stream, Z_NO_FLUSH);
        inflateEnd(&stream);
        benchmark::DoNotOptimize(text.data());
    }
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_OpenSslDesEde3DecryptInflate);

// Prints our codec's time against OpenSSL's after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // With repetitions, the medians stand for their benchmarks.
            std::string name = run.benchmark_name();
            const std::string median = "_median";
            // "BM_Des3/Encrypt_median" is stored as "BM_Des3/Encrypt", replacing the single
            // repetitions reported before it. Means, deviations and other aggregates are skipped.
            if (name.size() > median.size() && name.ends_with(median)) {
                name.resize(name.size() - median.size());
            } else if (run.run_type == Run::RT_Aggregate) {
                continue;
            }
            times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // operator[] gives 0 for a benchmark that did not run, so without the reference the line
        // is not printed and nothing is divided by 0.
        const double ref = times_["BM_OpenSslDesEde3Ecb"];
        if (ref > 0) {
            std::printf(
                "page of %zu bytes; time relative to OpenSSL DES-EDE3 ECB: encrypt %.2fx, decrypt %.2fx\n",
                padded(page()).size(), times_["BM_Des3/Encrypt"] / ref, times_["BM_Des3/Decrypt"] / ref);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
