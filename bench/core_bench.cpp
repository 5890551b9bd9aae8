// The hot paths of the wire: framing a value, taking one report apart, reading a scan line.
#include "device/frames.h"
#include "device/incoming_report.h"
#include "device/param_codes.h"
#include "settings/settings_record.h"

#include <benchmark/benchmark.h>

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

} // namespace
