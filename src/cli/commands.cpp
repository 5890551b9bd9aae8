#include "cli/commands.h"
#include "cli/command_names.h"

#include "cli/unit_settings.h"
#include "core/app/program_text.h"
#include "core/device/param_codes.h"
#include "core/device/frames.h"
#include "core/device/unit_text.h"
#include "core/i18n/text_table.h"
#include "core/session/unit_session.h"
#include "core/settings/parameter_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace kavlo::cli {
namespace {

using namespace std::chrono_literals;

struct CommandInfo {
    const char* name;
    const char* synopsis;
    const char* description;
};

// The selection options every command that talks to one unit takes.
constexpr const char* kUnitOptions = "  --unit N      the unit numbered N in `list` (needed when several are plugged in)\n"
                                     "  --serial S    the unit with serial number S\n";

constexpr CommandInfo kCommands[]{
    {"list", "list",
     "Lists every unit found, numbered as in the window, with its model, serial number, device\n"
     "node and whether this user may open it.\n"},
    {"show", "show [--unit N | --serial S] [--json] [--show-secrets]",
     "Reads the unit's whole configuration and its status and prints them.\n"
     "  --json          as JSON with stable keys\n"
     "  --show-secrets  the Wi-Fi password in clear (masked otherwise)\n"},
    {"backup", "backup FILE [--force] [--unit N | --serial S]",
     "Saves the unit's settings, the password included, as a settings file readable by its\n"
     "owner only. An existing file is kept unless --force is given.\n"},
    {"apply", "apply FILE [--set KEY=VALUE ...] [--dry-run] [--wait] [--unit N | --serial S]",
     "Applies a settings file, with KEY=VALUE overrides, through the window's Wi-Fi and Fan\n"
     "batches, then reads the unit back and compares every applied value.\n"
     "  --set KEY=VALUE  overrides one setting of the file (may be repeated)\n"
     "  --dry-run        prints the reports it would send, in hex, and sends nothing\n"
     "  --wait           waits for a unit that was not plugged in when the command started\n"},
    {"set", "set KEY=VALUE ... [--dry-run] [--unit N | --serial S]",
     "Changes settings on top of the unit's current ones, as apply does.\n"
     "  --dry-run  prints the reports it would send, in hex, and sends nothing\n"},
    {"status", "status [--watch] [--unit N | --serial S]",
     "Prints the link states and the filter timer.\n"
     "  --watch  a line each second until interrupted\n"},
    {"scan", "scan [--unit N | --serial S]", "Lists the Wi-Fi networks the unit finds, one name per line.\n"},
    {"reset-filter", "reset-filter [--unit N | --serial S]", "Resets the filter timer.\n"},
    {"restore-defaults", "restore-defaults [--yes] [--unit N | --serial S]",
     "Restores the unit's factory settings, after asking.\n"
     "  --yes  does not ask\n"},
};

// The entry's list of command words and this table must name the same commands.
constexpr bool namesMatchTable()
{
    if (std::size(kCommands) != std::size(kCommandNames))
        return false;
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (kCommandNames[i] != kCommands[i].name)
            return false;
    return true;
}
static_assert(namesMatchTable());

const CommandInfo* findCommand(std::string_view name)
{
    for (const CommandInfo& info : kCommands)
        if (name == info.name)
            return &info;
    return nullptr;
}

std::string trimmedCaption(int id, int language)
{
    std::string caption(text(id, language));
    const auto paren = caption.find(" (");
    if (paren != std::string::npos)
        caption.erase(paren);
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == ':'))
        caption.pop_back();
    while (!caption.empty() && caption.front() == ' ')
        caption.erase(0, 1);
    return caption;
}

// A unit as the window's device list names it.
std::string listEntry(int number)
{
    return std::to_string(number) + ". KAVLO RX 4";
}

std::string hexLine(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (!line.empty())
            line.push_back(' ');
        line.push_back(kDigits[byte >> 4]);
        line.push_back(kDigits[byte & 0xF]);
    }
    return line;
}

// Keeps what an apply would send, in order.
class RecordingSink final : public ParameterSink {
public:
    void send(std::uint8_t code, std::string_view payload) override { sent.emplace_back(code, std::string(payload)); }
    void pause(std::chrono::milliseconds) override {}
    std::vector<std::pair<std::uint8_t, std::string>> sent;
};

// A command line after its command word: options with their values and the words between them.
struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> sets;

    bool has(const std::string& flag) const { return flags.contains(flag); }
};

class Failure {
public:
    Failure(int status, std::string message) : code(status), text(std::move(message)) {}
    int code;
    std::string text;
};

Arguments parseArguments(const std::vector<std::string>& args, std::size_t from, const std::set<std::string>& flags,
                         const std::set<std::string>& valued)
{
    Arguments parsed;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--set") {
            if (i + 1 >= args.size())
                throw Failure(kExitUsage, "--set needs KEY=VALUE");
            parsed.sets.push_back(args[++i]);
        } else if (valued.contains(arg)) {
            if (i + 1 >= args.size())
                throw Failure(kExitUsage, arg + " needs a value");
            parsed.values[arg] = args[++i];
        } else if (flags.contains(arg)) {
            parsed.flags.insert(arg);
        } else if (arg.starts_with("--")) {
            throw Failure(kExitUsage, "unknown option " + arg);
        } else {
            parsed.words.push_back(arg);
        }
    }
    return parsed;
}

// One command's conversation with the units: the session on the command's own loop.
class Conversation final : public SessionListener {
public:
    explicit Conversation(CommandEnvironment& env)
        : m_env(env), m_controller(env.makeController(m_loop)), m_session(*m_controller, m_loop)
    {
        m_session.setListener(this);
    }
    ~Conversation() override { m_session.setListener(nullptr); }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    void unitsChanged() override { ++m_listings; }
    void formChanged(const std::vector<FormUpdate>& updates) override { view.paint(updates); }
    void networkFound(const std::string& name) override
    {
        if (m_env.terminal)
            m_env.err << "\r" << std::flush;
        m_env.out << displayText(name) << '\n' << std::flush;
        ++networks;
    }
    void searchFoundNothing() override { m_env.err << text(kMessageNoNetworkFound, m_env.language) << '\n'; }
    bool filterTimerShown() const override { return true; }

    UnitSession& session() { return m_session; }
    SteadyLoop& loop() { return m_loop; }

    // The first list of units.
    void start()
    {
        m_controller->start();
        m_loop.runFor(5s, [this] { return m_listings > 0; });
    }

    std::set<std::string> paths() const
    {
        std::set<std::string> found;
        for (const UnitEntry& unit : m_session.units())
            found.insert(unit.path);
        return found;
    }

    // Waits until a unit that is not among known is listed; its index.
    std::optional<int> waitForNewUnit(const std::set<std::string>& known)
    {
        std::optional<int> index;
        const auto found = [&] {
            const auto& units = m_session.units();
            for (std::size_t i = 0; i < units.size(); ++i)
                if (!known.contains(units[i].path))
                    index = static_cast<int>(i);
            return index.has_value() || m_env.interrupted();
        };
        const auto limit = m_env.waitLimit.count() > 0 ? m_env.waitLimit : std::chrono::milliseconds(1LL << 40);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!found() && std::chrono::steady_clock::now() < deadline)
            m_loop.runUntil(found, std::min(deadline, std::chrono::steady_clock::now() + 200ms));
        return index;
    }

    // Picks the unit a command works on and asks its serial number.
    void choose(const Arguments& args, std::optional<int> index = std::nullopt)
    {
        const auto& units = m_session.units();
        if (units.empty())
            throw Failure(kExitNoUnit, trimmedCaption(540, m_env.language));
        if (!index) {
            if (args.values.contains("--unit")) {
                const std::string& number = args.values.at("--unit");
                const int n = std::atoi(number.c_str());
                if (n < 1 || n > static_cast<int>(units.size()) || std::to_string(n) != number)
                    throw Failure(kExitNoUnit, "no unit numbered " + number + " (see `list`)");
                index = n - 1;
            } else if (args.values.contains("--serial")) {
                const std::string& wanted = args.values.at("--serial");
                for (std::size_t i = 0; i < units.size() && !index; ++i)
                    if (units[i].accessible && selectAndAskSerial(static_cast<int>(i)) == wanted)
                        index = static_cast<int>(i);
                if (!index)
                    throw Failure(kExitNoUnit, "no unit with serial number " + wanted + " (see `list`)");
            } else if (units.size() > 1) {
                throw Failure(kExitUsage, std::to_string(units.size()) +
                                              " units are plugged in: choose one with --unit N or --serial S (see `list`)");
            } else {
                index = 0;
            }
        }
        const UnitEntry& unit = units[static_cast<std::size_t>(*index)];
        if (!unit.accessible)
            throw Failure(kExitNoUnit, std::string(text(kMessageNoAccess, m_env.language)));
        m_path = unit.path;
        m_model = unit.model;
        m_number = *index + 1;
        selectAndAskSerial(*index);
        requireUnit();
    }

    // The serial number of the unit at index, once it is selected.
    std::string selectAndAskSerial(int index)
    {
        view = UnitView{};
        m_session.select(index);
        m_loop.runFor(UnitSession::kAnswerTimeout, [this] { return view.shown.contains(ParamSerialNumber); });
        return displayText(view.shown.bytes(ParamSerialNumber));
    }

    bool unitThere() const
    {
        const UnitEntry* unit = m_session.selectedUnit();
        return unit && unit->path == m_path;
    }
    void requireUnit() const
    {
        if (!unitThere())
            throw Failure(kExitNoUnit, "the unit was disconnected");
    }

    // Runs until every batch has been sent; the unit must stay.
    void settle()
    {
        m_loop.runFor(m_env.readLimit, [this] { return !m_session.busy() || !unitThere(); });
        requireUnit();
    }

    // The whole read chain; every request must have its answer.
    void read()
    {
        view.shown.erase(ParamGatewayAddress);
        m_session.readSettings();
        settle();
        // The chain's last answer; a unit that stops answering stops the chain before it.
        if (!view.shown.contains(ParamGatewayAddress))
            throw Failure(kExitNoUnit, "the unit did not answer every request of the read");
    }

    // One status poll; its last answer, the filter timer, is waited for.
    void poll()
    {
        view.shown.erase(ParamFilterTimer);
        m_session.pollTick();
        settle();
        m_loop.runFor(UnitSession::kAnswerTimeout,
                      [this] { return view.shown.contains(ParamFilterTimer) || !unitThere(); });
        requireUnit();
    }

    // No batch is left halfway: the session ends its running batch before the command ends.
    void finish()
    {
        bool done = false;
        m_session.finishThen([&done] { done = true; });
        m_loop.runFor(5s, [&done] { return done; });
    }

    UnitModel model() const { return m_model; }
    int number() const { return m_number; }
    int outputReportLength() const
    {
        const HidDevice* device = m_session.selectedDevice();
        return device ? device->outputReportLength() : 0;
    }

    UnitView view;
    int networks = 0;

private:
    CommandEnvironment& m_env;
    SteadyLoop m_loop;
    std::unique_ptr<HidController> m_controller;
    UnitSession m_session;
    int m_listings = 0;
    std::string m_path;
    UnitModel m_model = UnitModel::Calyx;
    int m_number = 0;
};

// ---- the commands ------------------------------------------------------------------------------

int listUnits(Conversation& talk, CommandEnvironment& env)
{
    const auto units = talk.session().units();
    if (units.empty()) {
        env.err << trimmedCaption(540, env.language) << '\n';
        return kExitNoUnit;
    }
    bool closed = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string serial = units[i].accessible ? talk.selectAndAskSerial(static_cast<int>(i)) : std::string();
        env.out << listEntry(static_cast<int>(i) + 1) << '\t' << modelName(units[i].model) << '\t'
                << (serial.empty() ? "-" : serial) << '\t' << units[i].path << '\t'
                << (units[i].accessible ? "accessible" : "no access") << '\n';
        closed = closed || !units[i].accessible;
    }
    if (closed)
        env.err << text(kMessageNoAccess, env.language) << '\n';
    return kExitOk;
}

std::string shownValue(const std::string& key, const Json& value, int language, bool showSecrets)
{
    static const std::map<std::string, int> kWordCaptions{
        {"master", 30},          {"slave", 40},    {"without_router", 50}, {"with_router", 60},
        {"open", 150},           {"wpa_psk", 160}, {"wpa2_psk", 170},      {"wpa_wpa2_psk", 180},
        {"dhcp", 250},           {"static", 260},  {"supply", 340},        {"exhaust", 350},
        {"boost_current_mode", 600}, {"boost_and_exhaust", 610}};
    if (key == "wifi_password" && !showSecrets)
        return value.get<std::string>().empty() ? "" : "********";
    if (value.is_string()) {
        const auto caption = kWordCaptions.find(value.get<std::string>());
        return caption != kWordCaptions.end() && key != "wifi_name" && key != "wifi_password"
                   ? trimmedCaption(caption->second, language)
                   : value.get<std::string>();
    }
    if (value.is_boolean())
        return value.get<bool>() ? "on" : "off";
    if (key == "humidity_threshold")
        return humidityReadout(value.get<int>(), language);
    if (key == "voltage_threshold")
        return voltageReadout(value.get<int>());
    return value.dump();
}

int showUnit(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    talk.choose(args);
    talk.read();
    talk.poll();
    Json settings = settingsOf(talk.view);
    const Json status = statusOf(talk.view);
    const bool secrets = args.has("--show-secrets");
    if (args.has("--json")) {
        if (!secrets && settings.contains("wifi_password"))
            settings["wifi_password"] = "********";
        Json whole = Json::object();
        whole["unit"] = talk.number();
        whole["model"] = std::string(modelName(talk.model()));
        for (const auto& [key, value] : status.items())
            whole[key] = value;
        whole["settings"] = settings;
        env.out << whole.dump(2) << '\n';
        return kExitOk;
    }
    const int language = env.language;
    static const std::map<std::string, int> kCaptions{
        {"device_mode", 10},      {"connection_type", 20},  {"wifi_name", 130},        {"wifi_channel", 210},
        {"wifi_security", 140},   {"slave_number", 240},    {"slave_address", 230},
        {"master_address", 220},  {"gateway_address", 630}, {"allow_off", 320},        {"fan_direction", 330},
        {"humidity_sensor_on", 480}, {"relay_sensor_on", 490}, {"voltage_sensor_on", 500},
        {"humidity_threshold", 480}, {"voltage_threshold", 500}, {"turn_off_timer", 450}, {"night_timer", 460},
        {"party_timer", 470},     {"humidity_scenario", 620}};
    const bool master = settings.value("device_mode", "master") == "master";
    const bool withoutRouter = settings.value("connection_type", "") == "without_router";
    const auto line = [&](const std::string& caption, const std::string& key, const std::string& value) {
        env.out << caption << " [" << key << "]: " << value << '\n';
    };
    line(trimmedCaption(420, language), "serial_number", status.value("serial_number", ""));
    line(listEntry(talk.number()), "model", std::string(modelName(talk.model())));
    // The window has no caption of the slave's IP mode of its own: its list sits beside the slave
    // address under that caption, so the line names the address and the list's two choices.
    const std::string ipModeCaption = trimmedCaption(230, language) + " (" + trimmedCaption(250, language) + " / " +
                                      trimmedCaption(260, language) + ")";
    for (const auto& [key, value] : settings.items()) {
        const std::string caption = key == "slave_ip_mode" ? ipModeCaption
                                    : key == "wifi_password"
                                        ? trimmedCaption(passwordCaptionId(master, withoutRouter), language)
                                        : trimmedCaption(kCaptions.at(key), language);
        line(caption, key, shownValue(key, value, language, secrets));
    }
    if (status.contains("wifi_link_state"))
        line(trimmedCaption(90, language), "wifi_link_state",
             trimmedCaption(status["wifi_link_state"] == "connected" ? 270 : 280, language));
    if (status.contains("master_link_state"))
        line(trimmedCaption(30, language), "master_link_state",
             trimmedCaption(status["master_link_state"] == "connected" ? 290 : 300, language));
    if (status.contains("filter_timer"))
        line(trimmedCaption(110, language), "filter_timer", filterTimerText(status["filter_timer"].get<std::uint32_t>(), language));
    return kExitOk;
}

void writePrivateFile(const std::string& path, const std::string& contents, bool force)
{
#ifdef _WIN32
    // A new file takes the access of its folder, which in the user's profile is the user's own.
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (force ? _O_TRUNC : _O_EXCL);
    const int fd = ::_wopen(pathFromUtf8(path).c_str(), flags, _S_IREAD | _S_IWRITE);
#else
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (force ? O_TRUNC : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0600);
#endif
    if (fd < 0) {
        if (errno == EEXIST)
            throw Failure(kExitUsage, path + " exists; give --force to overwrite it");
        throw Failure(kExitUsage, path + ": " + std::strerror(errno));
    }
#ifdef _WIN32
    bool ok = true;
#else
    // An overwritten file keeps its mode otherwise, and the file holds the password.
    bool ok = ::fchmod(fd, 0600) == 0;
#endif
    std::size_t written = 0;
    while (ok && written < contents.size()) {
        // A settings file is far below the size one write call takes on any system.
        const auto n = ::write(fd, contents.data() + written, static_cast<unsigned>(contents.size() - written));
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        throw Failure(kExitUsage, path + ": " + std::strerror(errno));
}

int backupUnit(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    if (args.words.size() != 1)
        throw Failure(kExitUsage, "backup takes one FILE");
    const std::string& path = args.words[0];
    std::error_code unreadable;
    if (!args.has("--force") && std::filesystem::exists(pathFromUtf8(path), unreadable))
        throw Failure(kExitUsage, path + " exists; give --force to overwrite it");
    talk.choose(args);
    talk.read();
    writePrivateFile(path, settingsFileJson(talk.model(), settingsOf(talk.view)).dump(2) + '\n', args.has("--force"));
    env.out << "Saved the settings of unit " << talk.number() << " to " << path << '\n';
    return kExitOk;
}

std::string readSmallFile(const std::string& path)
{
    // A settings file is a few hundred bytes; a larger one is not a settings file.
    constexpr std::size_t kMaxBytes = 1 << 20;
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    if (!file)
        throw Failure(kExitUsage, path + ": " + std::strerror(errno));
    std::string contents(kMaxBytes + 1, '\0');
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    contents.resize(static_cast<std::size_t>(file.gcount()));
    if (contents.size() > kMaxBytes)
        throw Failure(kExitUsage, path + ": too large for a settings file");
    return contents;
}

int applySettings(Conversation& talk, CommandEnvironment& env, const Arguments& args, bool fromFile)
{
    std::optional<SettingsFile> file;
    std::vector<std::string> assignments = args.sets;
    if (fromFile) {
        if (args.words.size() != 1)
            throw Failure(kExitUsage, "apply takes one FILE");
        std::string error;
        const std::string contents = readSmallFile(args.words[0]);
        // A file that is not JSON is a file error; one that names a wrong key or value is refused.
        if (Json::parse(contents, nullptr, false).is_discarded())
            throw Failure(kExitUsage, args.words[0] + ": not a settings file (JSON object expected)");
        file = parseSettingsFile(contents, error);
        if (!file)
            throw Failure(kExitRefused, args.words[0] + ": " + error);
    } else {
        if (args.words.empty())
            throw Failure(kExitUsage, "set takes KEY=VALUE ...");
        assignments.insert(assignments.begin(), args.words.begin(), args.words.end());
    }
    // Every override is checked before any unit is looked at.
    Json overrides = Json::object();
    for (const std::string& assignment : assignments)
        if (auto error = setFromText(overrides, assignment))
            throw Failure(kExitRefused, *error);

    std::optional<int> index;
    if (args.has("--wait")) {
        const auto known = talk.paths();
        env.err << "Waiting for a unit to be plugged in..." << std::endl;
        index = talk.waitForNewUnit(known);
        if (!index)
            throw Failure(kExitNoUnit, trimmedCaption(540, env.language));
    }
    talk.choose(args, index);
    if (file && file->model != talk.model())
        throw Failure(kExitRefused, "the file is for a " + std::string(modelName(file->model)) + ", unit " +
                                        std::to_string(talk.number()) + " is a " +
                                        std::string(modelName(talk.model())));
    talk.read();

    Json settings = settingsOf(talk.view);
    if (file)
        settings.update(file->settings);
    settings.update(overrides);
    const SettingValues form = formOf(settings, talk.view);

    // The window's checks, on a copy: nothing is sent unless both batches pass.
    SettingsRecord record = talk.session().record();
    RecordingSink sink;
    for (const SettingStop stop : {applyWifiSettings(record, form, sink), applyFanSettings(record, form, sink)})
        if (stop)
            throw Failure(kExitRefused, stopText(stop, env.language));

    if (args.has("--dry-run")) {
        for (const auto& [code, payload] : sink.sent)
            for (const auto& report : buildFrames(code, payload, talk.outputReportLength()))
                env.out << hexLine(report) << '\n';
        return kExitOk;
    }

    UnitView expected = talk.view;
    for (const auto& [code, payload] : sink.sent)
        expected.paintSent(code, payload);
    talk.session().applyWifi(form);
    talk.session().applyFan(form);
    talk.settle();
    talk.read();

    const Json wanted = settingsOf(expected);
    const Json found = settingsOf(talk.view);
    int differences = 0;
    for (const auto& [key, value] : wanted.items()) {
        const auto now = found.find(key);
        if (now != found.end() && *now == value)
            continue;
        ++differences;
        env.err << key << ": applied " << value.dump() << ", the unit has "
                << (now == found.end() ? std::string("no value") : now->dump()) << '\n';
    }
    if (differences > 0)
        return kExitDifferent;
    env.out << "Applied to unit " << talk.number();
    if (const auto serial = statusOf(talk.view).value("serial_number", ""); !serial.empty())
        env.out << " (" << trimmedCaption(420, env.language) << ' ' << serial << ')';
    env.out << '\n';
    return kExitOk;
}

void printStatus(Conversation& talk, CommandEnvironment& env)
{
    const Json status = statusOf(talk.view);
    const int language = env.language;
    env.out << trimmedCaption(status.value("wifi_link_state", "") == "connected" ? 270 : 280, language) << '\t'
            << trimmedCaption(status.value("master_link_state", "") == "connected" ? 290 : 300, language) << '\t'
            << trimmedCaption(110, language) << ": "
            << filterTimerText(status.value("filter_timer", std::uint32_t{0}), language) << '\n'
            << std::flush;
}

int statusOfUnit(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    talk.choose(args);
    talk.poll();
    printStatus(talk, env);
    while (args.has("--watch") && !env.interrupted()) {
        talk.loop().runFor(env.watchInterval, [&env] { return env.interrupted(); });
        if (env.interrupted())
            break;
        talk.poll();
        printStatus(talk, env);
    }
    return kExitOk;
}

int scanNetworks(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    talk.choose(args);
    if (env.terminal)
        env.err << text(560, env.language) << std::flush;
    talk.session().startSearch();
    talk.loop().runFor(UnitSession::kSearchGiveUp + 10s, [&] {
        return !talk.unitThere() || (!talk.session().searching() && !talk.session().busy());
    });
    talk.requireUnit();
    if (env.terminal && talk.networks == 0)
        env.err << '\r' << std::flush;
    return kExitOk;
}

int resetFilter(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    talk.choose(args);
    talk.session().resetFilterTimer();
    talk.settle();
    env.out << "Reset the filter timer of unit " << talk.number() << '\n';
    return kExitOk;
}

int restoreDefaults(Conversation& talk, CommandEnvironment& env, const Arguments& args)
{
    talk.choose(args);
    if (!args.has("--yes")) {
        env.err << "Restore the factory settings of unit " << talk.number() << "? [y/N] " << std::flush;
        std::string answer;
        std::getline(env.in, answer);
        if (answer != "y" && answer != "Y" && answer != "yes")
            throw Failure(kExitRefused, "Nothing was changed.");
    }
    talk.session().restoreDefaults();
    talk.settle();
    env.out << "Restored the factory settings of unit " << talk.number() << '\n';
    return kExitOk;
}

void printUsage(std::ostream& stream, const std::string& program)
{
    stream << "usage: " << program << " [COMMAND [OPTIONS]]\n"
           << "Without a command the window opens. Commands:\n";
    for (const CommandInfo& info : kCommands)
        stream << "  " << program << ' ' << info.synopsis << '\n';
    stream << "\n" << program << " COMMAND --help describes a command.\n"
           << "Exit status: 0 success, 2 usage or file error, 3 no unit, no access or the window runs,\n"
           << "4 refused by a check, 5 the unit reads back other values than were applied.\n";
}

void printCommandHelp(std::ostream& stream, const std::string& program, const CommandInfo& info)
{
    stream << "usage: " << program << ' ' << info.synopsis << "\n\n" << info.description;
    if (std::string_view(info.name) != "list")
        stream << kUnitOptions;
    if (std::string_view(info.name) == "apply" || std::string_view(info.name) == "set") {
        stream << "\nKeys:";
        for (const std::string& key : settingKeys())
            stream << ' ' << key;
        stream << '\n';
    }
}

} // namespace

bool isCommand(std::string_view word)
{
    return isCommandName(word);
}

int runCommand(const std::vector<std::string>& args, CommandEnvironment& env)
{
    if (args.empty() || !findCommand(args[0])) {
        if (!args.empty())
            env.err << env.program << ": unknown command " << args[0] << '\n';
        printUsage(env.err, env.program);
        return kExitUsage;
    }
    const CommandInfo& info = *findCommand(args[0]);
    const std::string name = info.name;
    if (std::ranges::find(args, std::string("--help")) != args.end()) {
        printCommandHelp(env.out, env.program, info);
        return kExitOk;
    }
    try {
        static const std::map<std::string, std::set<std::string>> kFlags{
            {"list", {}},
            {"show", {"--json", "--show-secrets"}},
            {"backup", {"--force"}},
            {"apply", {"--dry-run", "--wait"}},
            {"set", {"--dry-run"}},
            {"status", {"--watch"}},
            {"scan", {}},
            {"reset-filter", {}},
            {"restore-defaults", {"--yes"}}};
        const std::set<std::string> valued =
            name == "list" ? std::set<std::string>{} : std::set<std::string>{"--unit", "--serial"};
        const Arguments parsed = parseArguments(args, 1, kFlags.at(name), valued);
        if (!parsed.sets.empty() && name != "apply")
            throw Failure(kExitUsage, "--set belongs to apply");
        if (parsed.values.contains("--unit") && parsed.values.contains("--serial"))
            throw Failure(kExitUsage, "--unit and --serial choose the same thing: give one");
        const bool takesWords = name == "backup" || name == "apply" || name == "set";
        if (!takesWords && !parsed.words.empty())
            throw Failure(kExitUsage, "unexpected " + parsed.words.front());

        // A command and the window never drive a unit at the same time.
        const std::unique_ptr<InstanceGuard> guard = env.makeGuard ? env.makeGuard() : makeInstanceGuard();
        const InstanceGuard::Mark mark = guard->takeInstanceMark();
        if (mark == InstanceGuard::Mark::HeldByOther)
            throw Failure(kExitNoUnit, "KAVLO RX 4 is running (the window or another command): close it first");
        if (guard->serviceProgramRunning())
            throw Failure(kExitNoUnit, std::string(text(590, env.language)));
        if (mark == InstanceGuard::Mark::NoSafePlace)
            env.err << text(kMessageNoMarkPlace, env.language) << '\n';

        Conversation talk(env);
        talk.start();
        int status = kExitOk;
        try {
            if (name == "list")
                status = listUnits(talk, env);
            else if (name == "show")
                status = showUnit(talk, env, parsed);
            else if (name == "backup")
                status = backupUnit(talk, env, parsed);
            else if (name == "apply" || name == "set")
                status = applySettings(talk, env, parsed, name == "apply");
            else if (name == "status")
                status = statusOfUnit(talk, env, parsed);
            else if (name == "scan")
                status = scanNetworks(talk, env, parsed);
            else if (name == "reset-filter")
                status = resetFilter(talk, env, parsed);
            else if (name == "restore-defaults")
                status = restoreDefaults(talk, env, parsed);
        } catch (const Failure&) {
            talk.finish();
            throw;
        }
        talk.finish();
        return status;
    } catch (const Failure& failure) {
        env.err << env.program << ' ' << name << ": " << failure.text << '\n';
        if (failure.code == kExitUsage && failure.text.find("exists") == std::string::npos &&
            failure.text.find(": ") == std::string::npos)
            env.err << "usage: " << env.program << ' ' << info.synopsis << '\n';
        return failure.code;
    }
}

} // namespace kavlo::cli
