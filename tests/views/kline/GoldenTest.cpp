// The engine's outputs bit for bit against data/golden.txt, recorded from an earlier engine: every
// indicator over the fuzz seed corpus, fuzz-style random inputs, long synthetic histories and a
// sequence of runs on one chart (indicator switches, bar updates, scrolling, refilled records), so
// that a faster engine is shown to leave every record, the pane range and the SAR flags unchanged.
// HVMB_RECORD_KLINE_GOLDEN=1 rewrites the file instead of comparing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/views/kline/SyntheticBars.h"
#include "views/kline/engine/ZbEngine.h"

namespace {

const std::string kGolden = std::string(HVMB_TEST_DATA_DIR) + "/golden.txt";

// FNV-1a over 64-bit words of every byte the engine leaves behind (zero-padded at the end).
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, std::min<std::size_t>(8, size - i));
            h = (h ^ word) * 1099511628211ull;
            h ^= h >> 32;
        }
    }
};

std::string digest(const ZbChartState& chart) {
    Hash hash;
    const std::uint64_t records = chart.m_ZbData.size();
    hash.bytes(&records, sizeof records);
    // Every NaN counts as one: which NaN an operation returns depends on operand order, which the
    // compiler may swap, and NaN only ever reaches working fields (outputs are checked).
    for (const zb_Unit& record : chart.m_ZbData) {
        float fields[sizeof(zb_Unit) / sizeof(float)];
        std::memcpy(fields, &record, sizeof fields);
        for (float& field : fields) {
            if (std::isnan(field)) {
                field = std::numeric_limits<float>::quiet_NaN();
            }
        }
        hash.bytes(fields, sizeof fields);
    }
    hash.bytes(&chart.m_MaxZb, sizeof(float));
    hash.bytes(&chart.m_MinZb, sizeof(float));
    const std::uint64_t flags = chart.positionArray.size();
    hash.bytes(&flags, sizeof flags);
    hash.bytes(chart.positionArray.data(), chart.positionArray.size() * sizeof(std::int32_t));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.h));
    return text;
}

// The fuzz target's reading of an input: a header, then 20-byte bars.
struct FuzzCase {
    std::int32_t index = 0, readDelta = 0, left = 0, draw = 0, presized = 0;
    std::vector<ZbBar> bars;
};

FuzzCase decode(const std::string& input) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    std::size_t size = input.size();
    auto take = [&](auto v) {
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    };
    FuzzCase c;
    c.index = take(std::uint8_t{});
    c.readDelta = take(std::int8_t{});
    c.left = take(std::int16_t{});
    c.draw = take(std::int16_t{});
    c.presized = take(std::uint16_t{});
    while (size >= 20 && c.bars.size() < 4000) {
        ZbBar b;
        b.openp = take(0.0f);
        b.highp = take(0.0f);
        b.lowp = take(0.0f);
        b.closep = take(0.0f);
        b.volumn = take(std::int32_t{});
        c.bars.push_back(b);
    }
    return c;
}

using Results = std::vector<std::pair<std::string, std::string>>;

void runFuzzCase(const std::string& name, const FuzzCase& c, Results& out) {
    for (std::int32_t index = 0; index <= kZbCount; ++index) {
        ZbChartState chart;
        chart.m_ReadNum = static_cast<std::int32_t>(c.bars.size()) + c.readDelta;
        chart.zbIndex = index;
        chart.m_LeftNum = c.left;
        chart.m_DrawNum = c.draw;
        chart.m_MaxPrice = 10;
        chart.m_MinPrice = 1;
        chart.m_ZbData.resize(static_cast<std::size_t>(c.presized % 4096));
        calZB(c.bars, chart);
        out.emplace_back(name + "/" + std::to_string(index), digest(chart));
    }
}

std::uint32_t xorshift(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Inputs as the fuzzer makes them: raw bytes (any float bits), and walks sprinkled with zeros,
// non-finite values, huge values, negative and missing volume.
std::string randomInput(std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 1;
    const std::size_t bars = xorshift(state) % 300;
    std::string input(8 + 20 * bars, '\0');
    if (seed % 2 == 0) {
        for (char& ch : input) {
            ch = static_cast<char>(xorshift(state));
        }
        return input;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        input[i] = static_cast<char>(xorshift(state));
    }
    input[1] = static_cast<char>(static_cast<std::int8_t>(xorshift(state) % 9) - 4);
    const float specials[] = {0, NAN, INFINITY, -INFINITY, 1e30f, -3, 7654321.0f, 1e-7f};
    float close = 1 + static_cast<float>(xorshift(state) % 10000) / 100;
    for (std::size_t k = 0; k < bars; ++k) {
        close = std::max(
            0.01f, close + static_cast<float>(static_cast<std::int32_t>(xorshift(state) % 41) - 20) / 100);
        float v[4] = {close + 0.05f, close + 0.1f, close - 0.1f, close};
        std::int32_t volume = static_cast<std::int32_t>(xorshift(state) % 100000);
        if (xorshift(state) % 16 == 0) {
            v[xorshift(state) % 4] = specials[xorshift(state) % 8];
        }
        if (xorshift(state) % 16 == 0) {
            volume = xorshift(state) % 2 ? 0 : -volume;
        }
        std::memcpy(&input[8 + 20 * k], v, sizeof v);
        std::memcpy(&input[8 + 20 * k + 16], &volume, sizeof volume);
    }
    return input;
}

ZbChartState chartOver(const std::vector<ZbBar>& bars, std::int32_t left, std::int32_t draw) {
    ZbChartState chart;
    chart.m_ReadNum = static_cast<std::int32_t>(bars.size());
    chart.m_LeftNum = left;
    chart.m_DrawNum = draw;
    chart.m_MaxPrice = 100;
    chart.m_MinPrice = 1;
    return chart;
}

void runLongHistories(Results& out) {
    struct Long {
        const char* name;
        std::size_t count;
        std::int32_t left, draw;
    };
    for (const Long& l : {Long{"long280", 280, 200, 80}, Long{"long1000", 1000, 0, 1000},
                          Long{"long40000", 40000, 39950, 50}}) {
        const std::vector<ZbBar> bars = syntheticBars(l.count);
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            ZbChartState chart = chartOver(bars, l.left, l.draw);
            chart.zbIndex = index;
            calZB(bars, chart);
            out.emplace_back(std::string(l.name) + "/" + std::to_string(index), digest(chart));
        }
    }
}

// Prices of other magnitudes, some with one tiny price among them: the sums of a window are exact in
// double for some of these series and rounded for others, and the engine must give the recorded
// values either way.
void runScales(Results& out) {
    for (const float scale : {1.0f, 100.0f, 10000.0f}) {
        for (const float tiny : {0.0f, 1e-3f, 3e-5f, 1e-6f}) {
            std::vector<ZbBar> bars = syntheticBars(3000);
            for (ZbBar& b : bars) {
                b.openp *= scale;
                b.highp *= scale;
                b.lowp *= scale;
                b.closep *= scale;
            }
            if (tiny != 0) {
                ZbBar& b = bars[1700];
                b.openp = b.highp = b.lowp = b.closep = tiny;
            }
            for (std::int32_t index = 0; index < kZbCount; ++index) {
                ZbChartState chart = chartOver(bars, 2900, 100);
                chart.zbIndex = index;
                calZB(bars, chart);
                out.emplace_back("scale/" + std::to_string(static_cast<int>(scale)) + "/" +
                                     std::to_string(tiny) + "/" + std::to_string(index),
                                 digest(chart));
            }
        }
    }
}

// One chart through the life the chart gives it: every indicator in turn, the newest bar updated,
// scrolling, a shorter m_ReadNum, records refilled from scratch, BOLL's first bands on and off screen.
void runSequence(Results& out) {
    std::vector<ZbBar> bars = syntheticBars(600);
    ZbChartState chart = chartOver(bars, 520, 80);
    std::int32_t step = 0;
    auto run = [&](std::int32_t index) {
        chart.zbIndex = index;
        calZB(bars, chart);
        out.emplace_back("sequence/" + std::to_string(step++) + "/" + std::to_string(index), digest(chart));
    };
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        run(index);
    }
    for (std::int32_t index = kZbCount - 1; index >= 0; --index) {
        run(index);  // nothing changed
    }
    bars.back().closep += 0.07f;  // the newest bar moves
    bars.back().highp = std::max(bars.back().highp, bars.back().closep);
    bars.back().volumn += 1300;
    for (std::int32_t index = 0; index < kZbCount; index += 2) {
        run(index);
        run(index);
    }
    chart.m_LeftNum = 0;
    chart.m_DrawNum = 30;
    for (std::int32_t index : {18, 18, 1, 20, 18, 0, 9}) {
        run(index);
    }
    chart.m_LeftNum = 100;
    run(18);
    chart.m_ReadNum = 590;  // fewer than the bars held
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        run(index);
    }
    chart.m_ZbData.clear();  // the chart empties the records when it replaces its bars
    bars.push_back(bars.back());
    chart.m_ReadNum = static_cast<std::int32_t>(bars.size());
    for (std::int32_t index : {4, 5, 4, 12, 20, 20, 2}) {
        run(index);
    }
    chart.m_ZbData.assign(chart.m_ZbData.size(), zb_Unit{});  // same size, every record new
    for (std::int32_t index : {4, 12, 20}) {
        run(index);
    }
    bars.erase(bars.begin(), bars.begin() + 10);  // same count of bars, other values
    bars.resize(601, bars.back());
    for (std::int32_t index : {4, 12, 20, 0, 1}) {
        run(index);
    }
}

Results computeAll() {
    Results out;
    std::vector<std::filesystem::path> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(HVMB_SOURCE_DIR) +
                                                                 "/fuzz/corpus/kline_indicators")) {
        corpus.push_back(entry.path());
    }
    std::sort(corpus.begin(), corpus.end());
    for (const auto& path : corpus) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        runFuzzCase("corpus/" + path.filename().string(), decode(bytes.str()), out);
    }
    for (std::uint32_t seed = 0; seed < 120; ++seed) {
        runFuzzCase("random/" + std::to_string(seed), decode(randomInput(seed)), out);
    }
    runLongHistories(out);
    runScales(out);
    runSequence(out);
    return out;
}

TEST(ZbGolden, EveryOutputMatchesTheRecordedEngineBitForBit) {
    const Results results = computeAll();
    if (std::getenv("HVMB_RECORD_KLINE_GOLDEN")) {
        std::ofstream file(kGolden);
        for (const auto& [name, hash] : results) {
            file << name << ' ' << hash << '\n';
        }
        GTEST_SKIP() << "recorded " << results.size() << " cases into " << kGolden;
    }
    std::map<std::string, std::string> golden;
    std::ifstream file(kGolden);
    std::string name, hash;
    while (file >> name >> hash) {
        golden[name] = hash;
    }
    ASSERT_EQ(golden.size(), results.size()) << "a case was added or removed: record again";
    std::int32_t differing = 0;
    for (const auto& [caseName, digestNow] : results) {
        const auto it = golden.find(caseName);
        ASSERT_NE(it, golden.end()) << caseName;
        if (it->second != digestNow && ++differing <= 20) {
            ADD_FAILURE() << caseName << ": recorded " << it->second << ", now " << digestNow;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
