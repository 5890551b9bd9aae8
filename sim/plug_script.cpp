/*
 * Parses plug scripts and carries them out on a simulated bus. parseLine turns each line that is
 * neither blank nor '#' into a PlugEvent, and parsePlugScript stops at the first line it rejects.
 * PluggableBus keeps m_numbered, the units in the order number() first saw them, so a script's 1,
 * 2, ... name units. schedulePlugScript runs events already due at once through runPlugEvent, and
 * sets the rest on the clock, guarded by the bus's lifetime.
 */
#include "sim/plug_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavlo::sim {
namespace {

// Whole seconds with up to three decimals, as milliseconds.
std::optional<std::chrono::milliseconds> seconds(std::string_view word)
{
    const std::size_t dot = word.find('.');
    const std::string_view whole = word.substr(0, dot);
    // With no dot the fraction is empty and passes the digit check; "12." has a dot but no digits
    // after it and is rejected below.
    const std::string_view part = dot == std::string_view::npos ? std::string_view{} : word.substr(dot + 1);
    const auto digits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // A day of script is more than any rehearsal needs, and keeps the sum far from overflowing.
    if (whole.empty() || whole.size() > 5 || !digits(whole) || part.size() > 3 || !digits(part)
        || (dot != std::string_view::npos && part.empty()))
        return std::nullopt;
    // Each decimal adds its place value: "1.25" gives 1000 + 2*100 + 5*10 = 1250 ms, and "12.5"
    // gives 12500 ms.
    long long ms = std::stoll(std::string(whole)) * 1000;
    long long scale = 100;
    for (const char c : part) {
        ms += (c - '0') * scale;
        scale /= 10;
    }
    return std::chrono::milliseconds(ms);
}

std::optional<int> numberWord(std::string_view word)
{
    // At most four digits, so stoi cannot overflow; 0 is refused below because units are numbered
    // from 1.
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int number = std::stoi(std::string(word));
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

std::optional<PlugEvent> parseLine(const std::vector<std::string>& words)
{
    // Every line needs at least a time and a verb.
    if (words.size() < 2)
        return std::nullopt;
    PlugEvent event;
    const auto at = seconds(words[0]);
    if (!at)
        return std::nullopt;
    event.at = *at;
    const std::string& verb = words[1];
    // "plug back N" has four words and "plug MODEL" has three, so the word count alone tells the
    // two apart.
    if (verb == "plug" && words.size() == 4 && words[2] == "back") {
        const auto number = numberWord(words[3]);
        if (!number)
            return std::nullopt;
        event.kind = PlugEvent::Kind::PlugBack;
        event.unit = *number;
        return event;
    }
    if (verb == "plug" && words.size() == 3) {
        if (words[2] == "calyx") {
            event.kind = PlugEvent::Kind::PlugUnit;
            event.model = Model::Calyx;
        } else if (words[2] == "duo") {
            event.kind = PlugEvent::Kind::PlugUnit;
            event.model = Model::CalyxDuo;
        } else if (words[2] == "other") {
            event.kind = PlugEvent::Kind::PlugOther;
        } else {
            return std::nullopt;
        }
        return event;
    }
    // The remaining verbs all take the unit's number as their third word; only stall has a fourth,
    // its length.
    const bool unplug = verb == "unplug" && words.size() == 3;
    const bool failWrites = verb == "fail-writes" && words.size() == 3;
    const bool stall = verb == "stall" && words.size() == 4;
    if (!unplug && !failWrites && !stall)
        return std::nullopt;
    const auto number = numberWord(words[2]);
    if (!number)
        return std::nullopt;
    event.unit = *number;
    event.kind = unplug ? PlugEvent::Kind::Unplug : failWrites ? PlugEvent::Kind::FailWrites : PlugEvent::Kind::Stall;
    if (stall) {
        const auto duration = seconds(words[3]);
        if (!duration)
            return std::nullopt;
        event.duration = *duration;
    }
    return event;
}

} // namespace

std::optional<std::vector<PlugEvent>> parsePlugScript(std::string_view text, std::string& error)
{
    std::vector<PlugEvent> events;
    std::istringstream lines{std::string(text)};
    std::string line;
    // number counts blank and '#' lines too, so the line an error names matches the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        // Only a first word starting with '#' makes a comment; a '#' later in a line is just a
        // word.
        if (words.empty() || words[0].starts_with('#'))
            continue;
        const auto event = parseLine(words);
        if (!event) {
            error = "line " + std::to_string(number) + ": \"" + line
                    + "\" is not SECONDS unplug N, plug calyx|duo|other, plug back N, stall N SECONDS or fail-writes N";
            return std::nullopt;
        }
        events.push_back(*event);
    }
    return events;
}

std::optional<std::vector<PlugEvent>> readPlugScript(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // A script is a few lines; a path that names something endless is not read whole.
    constexpr std::size_t kMaxScriptBytes = 1 << 20;
    // Reading one byte past the limit is how an over-long file is told apart from one exactly at
    // the limit: gcount then exceeds kMaxScriptBytes.
    std::string text(kMaxScriptBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxScriptBytes) {
        error = path + ": longer than a plug script can be";
        return std::nullopt;
    }
    auto events = parsePlugScript(text, error);
    // The parse error, "line N: ...", gets the path in front.
    if (!events)
        error = path + ": " + error;
    return events;
}

void PluggableBus::plugNewUnit(Model model)
{
    // The new unit gets the number after every unit numbered so far; with two numbered units it
    // gets 3.
    plug(std::make_unique<SimUnit>(model, static_cast<unsigned>(m_numbered.size() + 1)));
}

void PluggableBus::unplugUnit(int number)
{
    if (SimUnit* unit = numberedUnit(number))
        unplug(*unit);
}

void PluggableBus::plugUnitBack(int number)
{
    if (SimUnit* unit = numberedUnit(number))
        plug(*unit);
}

SimUnit* PluggableBus::numberedUnit(int number) const
{
    // Numbers are 1-based, so 0, negatives and anything past the count give nullptr.
    if (number < 1 || static_cast<std::size_t>(number) > m_numbered.size())
        return nullptr;
    return m_numbered[static_cast<std::size_t>(number - 1)];
}

int PluggableBus::unitNumber(const SimUnit& unit) const
{
    const auto it = std::ranges::find(m_numbered, &unit);
    // The position in m_numbered plus one, or 0 for a unit never numbered.
    return it == m_numbered.end() ? 0 : static_cast<int>(it - m_numbered.begin()) + 1;
}

void PluggableBus::number(SimUnit& unit)
{
    // A unit plugged back is already in the list, so it keeps its first number.
    if (std::ranges::find(m_numbered, &unit) == m_numbered.end())
        m_numbered.push_back(&unit);
}

void runPlugEvent(const PlugEvent& event, PluggableBus& bus)
{
    switch (event.kind) {
    case PlugEvent::Kind::PlugUnit:
        bus.plugNewUnit(event.model);
        return;
    case PlugEvent::Kind::PlugBack:
        bus.plugUnitBack(event.unit);
        return;
    case PlugEvent::Kind::PlugOther:
        bus.plugOther();
        return;
    case PlugEvent::Kind::Unplug:
        bus.unplugUnit(event.unit);
        return;
    case PlugEvent::Kind::Stall:
        // The stall ends on the steady clock, counted from when the event runs.
        if (SimUnit* unit = bus.numberedUnit(event.unit))
            unit->faults().stalledUntil = std::chrono::steady_clock::now() + event.duration;
        return;
    case PlugEvent::Kind::FailWrites:
        if (SimUnit* unit = bus.numberedUnit(event.unit))
            unit->faults().refuseWrites = true;
        return;
    }
}

void schedulePlugScript(const std::vector<PlugEvent>& events, Clock& clock, PluggableBus& bus,
                        std::chrono::milliseconds past)
{
    // Each event is a copy, so its duration can be shortened below without touching the script.
    for (PlugEvent event : events) {
        if (event.at > past) {
            // The timer holds only a weak pointer to the bus's lifetime, so an event that falls
            // due after the bus is gone does nothing.
            clock.callAfter(event.at - past, [event, &bus, alive = bus.lifetime()] {
                if (!alive.expired())
                    runPlugEvent(event, bus);
            });
            continue;
        }
        // Already due: what is left of a stall still holds.
        event.duration -= past - event.at;
        if (event.kind != PlugEvent::Kind::Stall || event.duration > std::chrono::milliseconds(0))
            runPlugEvent(event, bus);
    }
}

} // namespace kavlo::sim
