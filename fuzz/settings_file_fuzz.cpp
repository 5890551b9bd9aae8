// A settings file comes from anyone who hands the installer one: every byte is hostile. The
// reader must refuse with a reason or give settings that go into both batches as they are, and
// what backup writes of them must read back the same.
#include "cli/settings_file.h"
#include "core/settings/operations.h"
#include "core/settings/parameter_sink.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Counts what an apply would send, without a unit.
class CountingSink final : public kavlo::ParameterSink {
public:
    void send(std::uint8_t, std::string_view) override { ++frames; }
    void pause(std::chrono::milliseconds) override {}
    int frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kavlo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    // Any exception escaping the reader ends the fuzzer: the program must never throw on a file.
    const auto file = cli::parseSettingsFile(text, error);
    if (!file) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (cli::checkSettings(file->settings))
        std::abort();

    // The file backup would write of these settings reads back as the same settings.
    std::string again;
    const auto reread = cli::parseSettingsFile(cli::settingsFileJson(file->model, file->settings).dump(2), again);
    if (!reread || reread->model != file->model || reread->settings != file->settings)
        std::abort();

    // Checked settings go into the window's batches; the checks there may stop an apply, but a
    // batch that goes ahead sends every one of its frames.
    SettingsRecord record;
    const SettingValues form = cli::formOf(file->settings, SettingValues{});
    CountingSink wifi;
    if (!applyWifiSettings(record, form, wifi) && wifi.frames != 15)
        std::abort();
    CountingSink fan;
    if (!applyFanSettings(record, form, fan) && fan.frames != 13)
        std::abort();
    return 0;
}
