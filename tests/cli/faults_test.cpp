// What a shell, a disk and a hostile file do to a command: each ends in its clear error, with
// nothing half sent to the unit and no file damaged.
#include "cli/command_runner.h"
#include "core/device/param_codes.h"
#include "core/session/unit_session.h"
#include "support/unfinished_batch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavlo::cli {
namespace {

namespace fs = std::filesystem;
using sim::SimUnit;

// The settings file holds a password, whose text is checked below never to appear in standard
// error.
constexpr std::string_view kSettings = R"({"format":1,"model":"Calyx","settings":{"device_mode":"slave","slave_number":5,)"
                                       R"("wifi_name":"Farm","wifi_password":"s3cret-pass","night_timer":"22:00"}})";

// Reads the whole file in binary, so contents compare byte for byte; a file that cannot be opened
// gives an empty string.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Each report becomes a frame of its code byte and its fourth byte; when the third byte is 0 the
// frame's value is -1.
std::vector<test::WireFrame> framesOf(const std::vector<std::vector<std::uint8_t>>& reports)
{
    std::vector<test::WireFrame> frames;
    for (const auto& report : reports)
        frames.push_back({report[1], report[2] > 0 ? report[3] : -1});
    return frames;
}

// True when any report carries a code other than ParamReadRequest.
bool anyWrite(const std::vector<std::vector<std::uint8_t>>& reports)
{
    return std::ranges::any_of(reports, [](const auto& report) { return report[1] != ParamReadRequest; });
}

// What a case may leave on the wire: no write at all, only batches sent whole, or whatever a unit
// that stopped taking writes in the middle was left with.
enum class Wire { NoWrite, WholeBatches, CutByTheUnit };

// Lowers the size a file of this process may reach, as `ulimit -f` does, for as long as it lives.
class FileSizeLimit {
public:
    // Saves the current limit and the SIGXFSZ handler, then ignores SIGXFSZ so that a write past
    // the lowered limit fails with an error instead of killing the test process; only the soft
    // limit is lowered.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts back the saved limit and then the saved handler, so later cases write files normally.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class Faults : public ::testing::Test, public CommandRunner {
protected:
    // Each test starts with the one simulated unit plugged.
    void SetUp() override { plugged = {&unit}; }

    // The stop signal arrives as the first report of this code and value goes out.
    void stopAt(int signalNumber, std::uint8_t code, std::uint8_t value)
    {
        // m_stop starts at 0, so the command sees no signal until the hook finds the first report
        // with this code, a non-zero third byte and this value; later matches leave it as it is.
        m_stop = 0;
        stopSignal = [this] { return m_stop; };
        onReport = [this, signalNumber, code, value](std::span<const std::uint8_t> report) {
            if (report[1] == code && report[2] > 0 && report[3] == value && m_stop == 0)
                m_stop = signalNumber;
        };
    }
    void stopAtOnce(int signalNumber)
    {
        // The signal is there from the start, so the command sees it before it sends anything.
        stopSignal = [signalNumber] { return signalNumber; };
    }
    // The unit reads as usual but takes no write once the first one has reached it.
    void writesFailAfterTheFirst()
    {
        // onReport runs after the report is kept in wire, so the first write is recorded, and from
        // then on the unit refuses every write.
        onReport = [this](std::span<const std::uint8_t> report) {
            if (report[1] != ParamReadRequest)
                unit.faults().refuseWrites = true;
        };
    }
    // The unit reads as usual but stops taking reports, for longer than the session waits for
    // one, once the first write has reached it.
    void stallsAfterTheFirstWrite()
    {
        // The stall lasts one second beyond UnitSession::kWriteTimeout from the moment of the
        // first write, so the session's wait for the next report runs out first.
        onReport = [this](std::span<const std::uint8_t> report) {
            if (report[1] != ParamReadRequest)
                unit.faults().stalledUntil =
                    std::chrono::steady_clock::now() + UnitSession::kWriteTimeout + std::chrono::seconds(1);
        };
    }

    // The loop replaces this unit with a fresh one before each case, clearing the faults and
    // values the previous case left.
    SimUnit unit{sim::Model::Calyx, 1};
    // The signal number that stopSignal returns in stopAt; 0 means none yet.
    int m_stop = 0;
};

// One fault case: arrange runs after the runner's fields are reset, check runs after the usual
// checks, and limitFileSize runs the command under a 64-byte file size limit.
struct Fault {
    std::string name;
    std::vector<std::string> args;
    std::function<void()> arrange;
    int status;
    std::string says;
    Wire wire;
    std::function<void()> check; // what must hold afterwards beside the status and the wire
    bool limitFileSize = false;
};

TEST_F(Faults, EachEndsInItsClearErrorWithNothingHalfSentAndNoFileDamaged)
{
    { std::ofstream(path("settings.json")) << kSettings; }
    { std::ofstream(path("kept.json")) << "the old backup"; }
    // A named pipe in the runner's folder for the cases that must refuse a file that is not a
    // regular file.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // The mode and owner of /dev/null are saved so that the backup-onto-a-device case can show
    // they did not change.
    struct stat devNull {};
    ASSERT_EQ(::stat("/dev/null", &devNull), 0);
    // The old backup must keep its text, and no file whose name starts with ".kept.json" may be
    // left beside it.
    const auto keptIntact = [this] {
        EXPECT_EQ(fileText(path("kept.json")), "the old backup");
        for (const auto& entry : fs::directory_iterator(path("")))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".kept.json")) << "left behind: " << entry.path();
    };
    // No new backup and no file starting with ".new.json" may exist after a failed backup.
    const auto nothingNew = [this] {
        EXPECT_FALSE(fs::exists(path("new.json")));
        for (const auto& entry : fs::directory_iterator(path("")))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".new.json")) << "left behind: " << entry.path();
    };
    const std::string nested(100000, '[');

    std::vector<Fault> faults;
    // A signal before anything is sent stops the command there; one during a batch or a search
    // lets it end properly first. Either way the status is 128 + the signal.
    for (const auto& [signalNumber, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        const int sig = signalNumber;
        const std::string says = std::string("stopped by ") + name;
        faults.push_back({says + " before apply", {"apply", path("settings.json")}, [this, sig] { stopAtOnce(sig); },
                          128 + sig, says, Wire::NoWrite, [this] { EXPECT_TRUE(wire.empty()); }});
        faults.push_back({says + " before scan", {"scan"}, [this, sig] { stopAtOnce(sig); }, 128 + sig, says,
                          Wire::NoWrite, [this] { EXPECT_TRUE(wire.empty()); }});
        // The signal comes with the first ParamWriteMode report whose value is 1; the command
        // finishes the batch, and its message says so.
        faults.push_back({says + " in apply's batch", {"apply", path("settings.json")},
                          [this, sig] { stopAt(sig, ParamWriteMode, 1); }, 128 + sig, says + "; the batch under way",
                          Wire::WholeBatches, {}});
        // The signal comes as scan turns pass-through on; afterwards the Wi-Fi module must be on
        // and pass-through off again, so the scan ended properly.
        faults.push_back({says + " in scan", {"scan"}, [this, sig] { stopAt(sig, ParamAtPassThrough, 1); }, 128 + sig,
                          says, Wire::WholeBatches, [this] { EXPECT_TRUE(unit.wifiModuleOn() && !unit.passThrough()); }});
    }
    // Standard output takes one byte and then fails, as a pipe whose reader has gone; the scan
    // must still leave the module as it found it.
    faults.push_back({"scan into a closed pipe", {"scan"}, [this] { outputLimit = 1; }, 141, "the output was closed",
                      Wire::WholeBatches, [this] { EXPECT_TRUE(unit.wifiModuleOn() && !unit.passThrough()); }});
    // Each of these four commands gets two cases: every write refused, and writes refused after
    // the first.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "wifi_channel=5"}, {"reset-filter"},
                                                 {"restore-defaults", "--yes"}, {"scan"}}) {
        faults.push_back({"every write fails in " + args[0], args, [this] { unit.faults().refuseWrites = true; },
                          kExitNoUnit, "did not take", Wire::NoWrite, {}});
        // A unit that stops taking writes in the middle may leave a batch cut short, so the
        // unfinished-batch check is skipped for this case.
        faults.push_back({"writes fail after the first in " + args[0], args, [this] { writesFailAfterTheFirst(); },
                          kExitNoUnit, "did not take", Wire::CutByTheUnit, {}});
    }
    // The message names the session's 2-second limit for the unit to accept data.
    faults.push_back({"a unit that stalls in set", {"set", "wifi_channel=5"}, [this] { stallsAfterTheFirstWrite(); },
                      kExitNoUnit, "unit 1: The unit did not accept the data within 2 seconds", Wire::CutByTheUnit, {}});
    faults.push_back({"every write fails in show", {"show"}, [this] { unit.faults().refuseWrites = true; }, kExitNoUnit,
                      "did not take", Wire::NoWrite, {}});
    faults.push_back({"a unit that never reports its filter timer",
                      {"status"},
                      [this] {
                          // The unit answers only these three codes, so status cannot read the
                          // filter timer; the check reruns status against the same unit and
                          // expects the missing value shown as unknown.
                          unit.faults().answerOnly = {ParamSerialNumber, ParamWifiLinkState, ParamMasterLinkState};
                      },
                      kExitNoUnit, "did not report", Wire::NoWrite,
                      [this] { EXPECT_NE(run({"status"}).out.find("unknown"), std::string::npos); }});
    // A fresh unit is a master with slave number 1, so the setting is refused before any write,
    // and the message names what the unit keeps.
    faults.push_back({"a slave number set on a master", {"set", "slave_number=4"}, {}, kExitRefused,
                      "slave_number: unit 1 does not take this setting in its role and connection type (it keeps 1)",
                      Wire::NoWrite, {}});
    // The unit keeps counting after the reset, so the read-back differs and the command ends with
    // the difference status.
    faults.push_back({"a unit whose filter timer goes on counting after the reset", {"reset-filter"},
                      [this] { unit.faults().keepsFilterCount = true; }, kExitDifferent, "did not go back to zero",
                      Wire::WholeBatches, {}});
    // The pipe is refused before anything is sent, so not even a read request reaches the wire.
    faults.push_back({"a FIFO to apply", {"apply", path("fifo")}, {}, kExitUsage, "not a regular file", Wire::NoWrite,
                      [this] { EXPECT_TRUE(wire.empty()); }});
    faults.push_back({"a device to apply", {"apply", "/dev/null"}, {}, kExitUsage, "not a regular file", Wire::NoWrite, {}});
    faults.push_back({"a backup onto a FIFO",
                      {"backup", path("fifo"), "--force"},
                      {},
                      kExitUsage,
                      "not a regular file",
                      Wire::NoWrite,
                      [this] {
                          // Opening the read end without blocking and reading nothing shows that
                          // no backup was written into the pipe.
                          const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
                          char byte = 0;
                          EXPECT_LE(::read(reader, &byte, 1), 0) << "the backup went into the pipe";
                          ::close(reader);
                      }});
    faults.push_back({"a backup onto a device", {"backup", "/dev/null", "--force"}, {}, kExitUsage, "not a regular file",
                      Wire::NoWrite, [&devNull] {
                          // The device's mode and owner are the same as before the backup.
                          struct stat now {};
                          ASSERT_EQ(::stat("/dev/null", &now), 0);
                          EXPECT_EQ(now.st_mode, devNull.st_mode);
                          EXPECT_EQ(now.st_uid, devNull.st_uid);
                      }});
    // The 64-byte file size limit makes the disk seem full: the old backup must survive whole and
    // no temporary file may remain.
    faults.push_back({"a backup over a file on a full disk", {"backup", path("kept.json"), "--force"}, {}, kExitUsage,
                      "nothing was written", Wire::NoWrite, keptIntact, true});
    faults.push_back({"a new backup on a full disk", {"backup", path("new.json")}, {}, kExitUsage,
                      "nothing was written", Wire::NoWrite, nothingNew, true});
    // Standard input is 100,000 open brackets; the string is captured by reference and lives until
    // the loop ends.
    faults.push_back({"nesting 100,000 deep", {"apply", "-"}, [this, &nested] { answer = nested; }, kExitUsage,
                      "nested deeper than 16 levels", Wire::NoWrite, {}});
    // The mask text is refused as a password, whether it comes from a file or from set.
    faults.push_back({"the mask as a password in a file",
                      {"apply", "-"},
                      [this] { answer = R"({"format":1,"model":"Calyx","settings":{"wifi_password":"********"}})"; },
                      kExitRefused, "wifi_password", Wire::NoWrite, {}});
    faults.push_back({"the mask as a password to set", {"set", "wifi_password=********"}, {}, kExitRefused,
                      "wifi_password", Wire::NoWrite, {}});
    // The shared tail of the message for control characters in the Wi-Fi name or password.
    const std::string controlRefused = ": The Wi-Fi network name and password cannot hold control characters";
    // The JSON escape puts a NUL inside the name, which must be refused.
    faults.push_back({"NUL in a name",
                      {"apply", "-"},
                      [this] { answer = R"({"format":1,"model":"Calyx","settings":{"wifi_name":"Farm\u0000Net"}})"; },
                      kExitRefused, "wifi_name" + controlRefused, Wire::NoWrite, {}});
    faults.push_back({"ESC in a name", {"set", "wifi_name=Farm\x1b[2J"}, {}, kExitRefused, "wifi_name" + controlRefused,
                      Wire::NoWrite, {}});
    faults.push_back({"a line end in a password", {"set", "wifi_password=s3cret-pass\nx"}, {}, kExitRefused,
                      "wifi_password" + controlRefused, Wire::NoWrite, {}});
    // What the unit already holds is not sent back with a control character either; `show` prints it.
    faults.push_back({"another Wi-Fi setting while the unit holds a name with a line end",
                      {"set", "wifi_channel=6"},
                      [this] { unit.setValue(ParamWifiName, std::string("Farm\nNet")); },
                      kExitRefused, "wifi_name" + controlRefused, Wire::NoWrite,
                      [this] { EXPECT_NE(run({"show"}).out.find(": Farm\\x0aNet\n"), std::string::npos); }});
    // When a ParamWriteMode report with 0 in its fourth byte goes out, the unit's password is
    // replaced, so the read-back differs; the message must name the key without printing either
    // password.
    faults.push_back({"a password read back otherwise",
                      {"set", "wifi_password=s3cret-pass"},
                      [this] {
                          onReport = [this](std::span<const std::uint8_t> report) {
                              if (report[1] == ParamWriteMode && report[3] == 0)
                                  unit.setValue(ParamWifiPassword, "other-pass");
                          };
                      },
                      kExitDifferent, "wifi_password: the unit holds another value", Wire::WholeBatches, {}});

    // Every runner field that a case may touch is reset before arrange runs, so no case inherits
    // the previous one's input, signal, hook or output limit.
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        unit = SimUnit{sim::Model::Calyx, 1};
        wire.clear();
        answer.clear();
        stopSignal = {};
        onReport = {};
        outputLimit.reset();
        if (fault.arrange)
            fault.arrange();
        Outcome result;
        // The file size limit lives only for this run and is lifted before the checks below, which
        // read and write files.
        if (fault.limitFileSize) {
            const FileSizeLimit limit(64);
            result = run(fault.args);
        } else {
            result = run(fault.args);
        }
        EXPECT_EQ(result.status, fault.status) << result.err;
        EXPECT_NE(result.err.find(fault.says), std::string::npos) << result.err;
        // For NoWrite cases only read requests may be on the wire.
        if (fault.wire == Wire::NoWrite) {
            EXPECT_FALSE(anyWrite(wire)) << "wrote to the unit";
        }
        // Unless the unit itself cut a batch short, every batch that started on the wire must have
        // been sent whole.
        if (fault.wire != Wire::CutByTheUnit) {
            EXPECT_EQ(test::unfinishedBatch(framesOf(wire)), "");
        }
        // Secrets stay out of every message.
        EXPECT_EQ(result.err.find("s3cret-pass"), std::string::npos) << result.err;
        // The password from the read-back case must not leak into the message either.
        EXPECT_EQ(result.err.find("other-pass"), std::string::npos) << result.err;
        if (fault.check)
            fault.check();
    }
}

} // namespace
} // namespace kavlo::cli
