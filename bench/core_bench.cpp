// The hot paths of the wire: framing and writing a value, taking one report apart, reading a
// scan line, reading a device's report descriptor.
#include "core/device/frames.h"
#include "core/device/hid_controller.h"
#include "core/device/incoming_report.h"
#include "core/device/param_codes.h"
#include "core/device/report_descriptor.h"
#include "core/settings/form_mapping.h"
#include "core/settings/settings_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> inputReport(std::initializer_list<int> head, std::size_t length = 64)
{
    std::vector<std::uint8_t> data(length, 0);
    std::size_t i = 0;
    for (int b : head)
        data[i++] = static_cast<std::uint8_t>(b);
    return data;
}

void BM_BuildFrames(benchmark::State& state)
{
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(kavlo::buildFrames(kavlo::ParamWifiPassword, payload, 65));
}
BENCHMARK(BM_BuildFrames)->Arg(1)->Arg(60)->Arg(130);

// A unit whose writes cost nothing, so only the framing and the calls are measured.
class NullUnit final : public kavlo::HidDevice {
public:
    std::uint16_t vendorId() const override { return 0x0483; }
    std::uint16_t productId() const override { return 0x5750; }
    std::string productName() const override { return "Calyx"; }
    int outputReportLength() const override { return 65; }
    int inputReportLength() const override { return 65; }
    bool writeFile(std::span<const std::uint8_t> report) override
    {
        benchmark::DoNotOptimize(report.data());
        ++writes;
        return true;
    }
    std::size_t writes = 0;
};

void BM_SendParameter(benchmark::State& state)
{
    NullUnit unit;
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        kavlo::sendParameter(&unit, kavlo::ParamWifiPassword, payload);
    state.counters["reports"] = benchmark::Counter(static_cast<double>(unit.writes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendParameter)->Arg(1)->Arg(60)->Arg(130);

void BM_HandleReport(benchmark::State& state, std::vector<std::uint8_t> data)
{
    kavlo::SettingsRecord record;
    for (auto _ : state) {
        auto report = kavlo::decodeReport(data);
        if (report)
            kavlo::storeInRecord(record, *report);
        benchmark::DoNotOptimize(report);
        benchmark::DoNotOptimize(kavlo::nextChainRequest(data[0]));
    }
}
BENCHMARK_CAPTURE(BM_HandleReport, byte, inputReport({kavlo::ParamDeviceMode, 1, 1}));
BENCHMARK_CAPTURE(BM_HandleReport, address, inputReport({kavlo::ParamGatewayAddress, 4, 192, 168, 4, 1}));
BENCHMARK_CAPTURE(BM_HandleReport, duration, inputReport({kavlo::ParamFilterTimer, 3, 1, 0xE2, 0x40}));
BENCHMARK_CAPTURE(BM_HandleReport, text, inputReport({kavlo::ParamWifiName, 8, 'H', 'o', 'm', 'e', '-', 'N', 'e', 't'}));
BENCHMARK_CAPTURE(BM_HandleReport, serial,
                  inputReport({kavlo::ParamSerialNumber, 24, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                               'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X'}));

void BM_ExtractNetworkName(benchmark::State& state)
{
    const std::string line = "+CWLAP:(3,\"Home network 5G\",-52,\"aa:bb:cc:dd:ee:ff\",6)";
    std::vector<std::uint8_t> data{kavlo::ParamAtPassThrough, static_cast<std::uint8_t>(line.size())};
    data.insert(data.end(), line.begin(), line.end());
    data.resize(64, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(kavlo::extractNetworkName(data));
}
BENCHMARK(BM_ExtractNetworkName);

// Vendor page, report ID 1, 64 data bytes each way: the unit's own descriptor.
const std::vector<std::uint8_t> kUnitDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x09, 0x03, 0x95, 0x40, 0x91, 0x02, 0xC0,
};

// A composite keyboard and mouse with several report IDs, pushes and pops: what the controller
// reads for every other HID device on the computer.
std::vector<std::uint8_t> compositeDescriptor()
{
    std::vector<std::uint8_t> d = {
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
        0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x01, 0x05, 0x08,
        0x19, 0x01, 0x29, 0x05, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02, 0x75, 0x03, 0x95, 0x01, 0x91, 0x01,
        0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00,
        0xC0,
    };
    for (std::uint8_t id = 2; id < 10; ++id) {
        const std::uint8_t mouse[] = {
            0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, id, 0x09, 0x01, 0xA1, 0x00, 0xA4, 0x05, 0x09,
            0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0xB4,
            0x95, 0x01, 0x75, 0x03, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80,
            0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0,
        };
        d.insert(d.end(), std::begin(mouse), std::end(mouse));
    }
    return d;
}

void BM_ParseReportDescriptor(benchmark::State& state, std::vector<std::uint8_t> descriptor)
{
    if (!kavlo::parseReportDescriptor(descriptor)) {
        state.SkipWithError("the descriptor is refused");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kavlo::parseReportDescriptor(descriptor));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * descriptor.size()));
}
BENCHMARK_CAPTURE(BM_ParseReportDescriptor, unit, kUnitDescriptor);
BENCHMARK_CAPTURE(BM_ParseReportDescriptor, composite, compositeDescriptor());

// Floors: the least work each hot path has to do, written out by hand, so that every figure is
// read as a ratio against a floor measured in the same run.

// Frames: one zeroed report per 62 payload bytes, three header bytes, the piece copied in.
std::vector<std::vector<std::uint8_t>> floorFrames(std::uint8_t code, std::string_view payload)
{
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(payload.size() / 62 + 1);
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(62, payload.size() - pos);
        auto& report = frames.emplace_back(65, 0);
        report[0] = 1;
        report[1] = code;
        report[2] = static_cast<std::uint8_t>(n);
        std::memcpy(report.data() + 3, payload.data() + pos, n);
        pos += n;
    } while (pos < payload.size());
    return frames;
}

void BM_FloorFrames(benchmark::State& state)
{
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(floorFrames(kavlo::ParamWifiPassword, payload));
}
BENCHMARK(BM_FloorFrames)->Arg(1)->Arg(60)->Arg(130);

void BM_FloorSend(benchmark::State& state)
{
    NullUnit unit;
    kavlo::HidDevice& device = unit;
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        for (const auto& report : floorFrames(kavlo::ParamWifiPassword, payload))
            device.writeFile(report);
    }
}
BENCHMARK(BM_FloorSend)->Arg(1)->Arg(60)->Arg(130);

// One report: copy it out of the reader's buffer and pick up the code and a 4-byte value.
void BM_FloorReport(benchmark::State& state)
{
    const auto data = inputReport({kavlo::ParamGatewayAddress, 4, 192, 168, 4, 1});
    for (auto _ : state) {
        std::uint8_t copy[64];
        std::memcpy(copy, data.data(), sizeof copy);
        benchmark::DoNotOptimize(copy);
        std::uint32_t value = 0;
        std::memcpy(&value, copy + 2, sizeof value);
        benchmark::DoNotOptimize(copy[0]);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FloorReport);

// A text report: copy it out and make a string of the payload up to its first zero byte.
void BM_FloorTextReport(benchmark::State& state)
{
    const auto data = inputReport({kavlo::ParamSerialNumber, 24, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                                   'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X'});
    for (auto _ : state) {
        std::uint8_t copy[64];
        std::memcpy(copy, data.data(), sizeof copy);
        benchmark::DoNotOptimize(copy);
        const char* text = reinterpret_cast<const char*>(copy + 2);
        benchmark::DoNotOptimize(std::string(text, strnlen(text, sizeof copy - 2)));
    }
}
BENCHMARK(BM_FloorTextReport);

// A scan line: find the first two quotes and copy what lies between.
void BM_FloorNameSpan(benchmark::State& state)
{
    const std::string line = "+CWLAP:(3,\"Home network 5G\",-52,\"aa:bb:cc:dd:ee:ff\",6)";
    std::vector<std::uint8_t> data{kavlo::ParamAtPassThrough, static_cast<std::uint8_t>(line.size())};
    data.insert(data.end(), line.begin(), line.end());
    data.resize(64, 0);
    for (auto _ : state) {
        const std::string_view text(reinterpret_cast<const char*>(data.data()) + 2, data[1]);
        const std::size_t open = text.find('"');
        const std::size_t close = text.find('"', open + 1);
        benchmark::DoNotOptimize(std::string(text.substr(open + 1, close - open - 1)));
    }
}
BENCHMARK(BM_FloorNameSpan);

// A descriptor: step over every item by its size bits, nothing else.
void BM_FloorDescriptorWalk(benchmark::State& state, std::vector<std::uint8_t> descriptor)
{
    for (auto _ : state) {
        std::size_t items = 0;
        for (std::size_t i = 0; i < descriptor.size(); ++items) {
            const std::uint8_t prefix = descriptor[i];
            const std::size_t size = prefix == 0xFE && i + 1 < descriptor.size()
                                         ? descriptor[i + 1] + 2u
                                         : (prefix & 3u) == 3u ? 4u : prefix & 3u;
            i += 1 + size;
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK_CAPTURE(BM_FloorDescriptorWalk, unit, kUnitDescriptor);
BENCHMARK_CAPTURE(BM_FloorDescriptorWalk, composite, compositeDescriptor());

// Which floor each hot path is read against, by the start of the benchmark's name.
const std::pair<const char*, const char*> kFloors[] = {
    {"BM_BuildFrames/", "BM_FloorFrames/"},
    {"BM_SendParameter/", "BM_FloorSend/"},
    {"BM_HandleReport/text", "BM_FloorTextReport"},
    {"BM_HandleReport/serial", "BM_FloorTextReport"},
    {"BM_HandleReport/", "BM_FloorReport"},
    {"BM_ExtractNetworkName", "BM_FloorNameSpan"},
    {"BM_ParseReportDescriptor/", "BM_FloorDescriptorWalk/"},
};

// Keeps the time of every repetition and prints minimum, median and maximum with the ratio of
// the medians to the floor's.
class SummaryReporter final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (m_times.find(name) == m_times.end())
                m_order.push_back(name);
            m_times[name].push_back(run.GetAdjustedRealTime());
        }
    }

    void Finalize() override
    {
        std::printf("%-44s %9s %9s %9s   %-34s %7s\n", "Hot paths (ns per call)", "min", "median", "max",
                    "floor", "ratio");
        for (const std::string& name : m_order) {
            if (name.rfind("BM_Floor", 0) == 0)
                continue;
            const auto s = stats(m_times[name]);
            const std::string floor = floorOf(name);
            const auto f = m_times.count(floor) ? stats(m_times[floor]) : Stats{};
            std::printf("  %-42s %9.1f %9.1f %9.1f   %-34s", name.c_str(), s.min, s.median, s.max, floor.c_str());
            if (f.median > 0)
                std::printf(" %7.2f\n", s.median / f.median);
            else
                std::printf(" %7s\n", "-");
        }
        std::fflush(stdout);
    }

private:
    struct Stats {
        double min = 0, median = 0, max = 0;
    };

    static Stats stats(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
    }

    static std::string floorOf(const std::string& name)
    {
        for (const auto& [prefix, floor] : kFloors) {
            const std::string p = prefix;
            if (name.rfind(p, 0) != 0)
                continue;
            // A floor that ends in '/' takes the benchmark's argument; the others stand alone.
            return p.back() == '/' && std::string(floor).back() == '/' ? floor + name.substr(p.size()) : floor;
        }
        return {};
    }

    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_times;
};

} // namespace

// Five repetitions of each benchmark unless the command line says otherwise.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    if (!given)
        args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
