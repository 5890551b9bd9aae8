// The Windows platform layer with real processes: the named mutexes seen across copies and the
// language choice in the registry.
#include "cli/commands.h"
#include "core/device/hid_controller.h"
#include "core/app/instance_guard.h"
#include "core/i18n/language.h"
#include "core/i18n/text_table.h"
#include "platform/windows/program_version.h"
#include "platform/windows/registry_language_store.h"
#include "platform/windows/unit_lock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

namespace kavlo {
namespace {

constexpr char kReadyEvent[] = "kavlo_windows_probe_ready";

// A started probe, ended hard (as a crash would end it) when it goes.
class Probe {
public:
    explicit Probe(const std::string& arguments)
    {
        std::string line = "\"" KAVLO_WINDOWS_PROBE "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        m_started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                     &m_process)
                    != 0;
        if (m_started)
            ::CloseHandle(m_process.hThread);
    }
    ~Probe() { kill(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool started() const { return m_started; }

    // The exit code, or -1 when it does not end within the time.
    int wait(DWORD milliseconds = 20000)
    {
        if (!m_started || ::WaitForSingleObject(m_process.hProcess, milliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        return static_cast<int>(code);
    }

    void kill()
    {
        if (!m_started)
            return;
        ::TerminateProcess(m_process.hProcess, 9);
        ::WaitForSingleObject(m_process.hProcess, 20000);
        ::CloseHandle(m_process.hProcess);
        m_started = false;
    }

private:
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// A probe that holds a mutex; the test goes on once it does. Each probe signals an event of its
// own: an earlier probe still running keeps its event open and set, and would let the wait pass
// before the new probe holds anything.
std::unique_ptr<Probe> startHolding(const std::string& what)
{
    static int probes = 0;
    const std::string event = std::string(kReadyEvent) + "_" + std::to_string(::GetCurrentProcessId()) + "_" +
                              std::to_string(++probes);
    const HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    auto probe = std::make_unique<Probe>(what + " " + event);
    const bool holding = probe->started() && ::WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
    ::CloseHandle(ready);
    return holding ? std::move(probe) : nullptr;
}

int takeInOtherCopy()
{
    Probe copy("take");
    return copy.wait();
}

constexpr int kTaken = 10 + static_cast<int>(InstanceGuard::Mark::Taken);
constexpr int kHeldByOther = 10 + static_cast<int>(InstanceGuard::Mark::HeldByOther);

TEST(WindowsInstanceGuard, SecondCopySeesTheFirstUntilItEnds)
{
    EXPECT_EQ(takeInOtherCopy(), kTaken);
    {
        const auto first = startHolding("hold");
        ASSERT_TRUE(first);
        EXPECT_EQ(takeInOtherCopy(), kHeldByOther);
        EXPECT_EQ(makeInstanceGuard()->takeInstanceMark(), InstanceGuard::Mark::HeldByOther);
        // Ended abnormally: the system lets go of its mutex.
        first->kill();
        EXPECT_EQ(takeInOtherCopy(), kTaken);
    }
    // This process's own mark is seen by another copy, and only while it is held.
    auto mine = makeInstanceGuard();
    ASSERT_EQ(mine->takeInstanceMark(), InstanceGuard::Mark::Taken);
    EXPECT_EQ(takeInOtherCopy(), kHeldByOther);
    mine.reset();
    EXPECT_EQ(takeInOtherCopy(), kTaken);
}

// A second start brings the running copy's window back from the task bar, and only that window:
// another program's, marked under another root, stays where it is.
TEST(WindowsInstanceGuard, SecondCopyRestoresTheRunningCopysWindow)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KavloGuardTest";
    ::RegisterClassW(&windowClass);
    const auto minimisedWindow = [&windowClass] {
        const HWND window = ::CreateWindowW(windowClass.lpszClassName, L"KAVLO RX 4", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                            100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ::ShowWindow(window, SW_SHOWMINIMIZED);
        return window;
    };
    const HWND ours = minimisedWindow();
    if (!ours)
        GTEST_SKIP() << "no screen for windows (scripts/windows runs the tests on a virtual one)";
    const HWND others = minimisedWindow();
    ASSERT_TRUE(others && ::IsIconic(ours) && ::IsIconic(others));

    const std::filesystem::path root = "C:\\kavlo-guard-test";
    auto running = makeInstanceGuard(root);
    ASSERT_EQ(running->takeInstanceMark(), InstanceGuard::Mark::Taken);
    EXPECT_EQ(running->answerCalls(reinterpret_cast<std::uintptr_t>(ours)), -1);
    auto elsewhere = makeInstanceGuard("C:\\kavlo-guard-test-other");
    ASSERT_EQ(elsewhere->takeInstanceMark(), InstanceGuard::Mark::Taken);
    elsewhere->answerCalls(reinterpret_cast<std::uintptr_t>(others));

    auto second = makeInstanceGuard(root);
    ASSERT_EQ(second->takeInstanceMark(), InstanceGuard::Mark::HeldByOther);
    second->callRunningCopy();
    EXPECT_FALSE(::IsIconic(ours));
    EXPECT_TRUE(::IsWindowVisible(ours));
    EXPECT_TRUE(::IsIconic(others));
    ::DestroyWindow(ours);
    ::DestroyWindow(others);
}

TEST(WindowsInstanceGuard, ServiceProgramSeenOnlyWhileItsMutexIsHeld)
{
    EXPECT_FALSE(makeInstanceGuard()->serviceProgramRunning());
    auto service = startHolding("service");
    ASSERT_TRUE(service);
    EXPECT_TRUE(makeInstanceGuard()->serviceProgramRunning());
    // Looking for the service program takes nothing: the copy's own mark is still free.
    EXPECT_EQ(takeInOtherCopy(), kTaken);
    service->kill();
    EXPECT_FALSE(makeInstanceGuard()->serviceProgramRunning());
}

// A bus without units, for commands that only need to start.
class NoUnits final : public HidController {
public:
    void start() override {}
    void enumerate(const EnumerateHandler&) override {}
    HidDevice* checkOutByIndex(int) override { return nullptr; }
    void checkIn(HidDevice*) override {}
};

// The commands, with the platform's own guard: text 590 while the service program runs. Another
// copy (the window, another command) stops them no longer: each unit has a lock of its own.
TEST(WindowsInstanceGuard, CommandsStopForTheServiceProgramOnly)
{
    const auto runList = [](std::string& err) {
        std::ostringstream out;
        std::ostringstream errors;
        std::istringstream in;
        cli::CommandEnvironment env{[](cli::SteadyLoop&) -> std::unique_ptr<HidController> {
                                        return std::make_unique<NoUnits>();
                                    },
                                    {}, out, errors, in};
        env.language = 4;
        const int status = cli::runCommand({"list"}, env);
        err = errors.str();
        return status;
    };
    std::string alone;
    const int statusAlone = runList(alone);
    const auto other = startHolding("hold");
    ASSERT_TRUE(other);
    std::string err;
    EXPECT_EQ(runList(err), statusAlone) << err;
    EXPECT_EQ(err, alone) << "another copy changes nothing for a command";

    const auto service = startHolding("service");
    ASSERT_TRUE(service);
    EXPECT_EQ(runList(err), cli::kExitNoUnit);
    EXPECT_NE(err.find(text(590, 4)), std::string::npos) << err;
}

// One program at a time per unit, whatever program: the lock is seen by another process, in
// whatever case the path comes, for as long as it is held; other units are free meanwhile.
TEST(WindowsUnitLock, OneProgramAtATimePerUnit)
{
    const std::string unit = R"(\\?\hid#vid_0483&pid_5750#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})";
    const auto takeInOtherProgram = [](const std::string& path) {
        Probe copy("unit \"" + path + "\"");
        return copy.wait();
    };
    EXPECT_EQ(takeInOtherProgram(unit), 10);
    {
        const auto mine = lockUnit(unit);
        ASSERT_TRUE(mine);
        EXPECT_EQ(takeInOtherProgram(unit), 11);
        std::string upper = unit;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(lockUnit(upper), nullptr);
        EXPECT_EQ(takeInOtherProgram(unit + "-another"), 10);
    }
    EXPECT_EQ(takeInOtherProgram(unit), 10) << "given back with the lock";
}

// This test program carries no version resource (the probe's is tested as a process).
TEST(ProgramVersion, EmptyWithoutAVersionResource)
{
    EXPECT_EQ(programVersion(), "");
}

class RegistryStore : public ::testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"SOFTWARE\\KAVLO RX 4\\User Program";

    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\KAVLO RX 4"); }

    static void setRaw(DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Number of language", type, data, size), ERROR_SUCCESS);
    }
};

TEST_F(RegistryStore, ReadCreatesTheKeyAndWriteStoresADword)
{
    RegistryLanguageStore store;
    EXPECT_EQ(store.read(), std::nullopt);
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    ::RegCloseKey(key);

    ASSERT_TRUE(store.write(9));
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, kKey, L"Number of language", RRF_RT_ANY, &type, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(RegistryLanguageStore().read(), "9");
}

TEST_F(RegistryStore, BadContentsAreNoChoice)
{
    const DWORD outOfRange = 12;
    setRaw(REG_DWORD, &outOfRange, sizeof outOfRange);
    auto stored = RegistryLanguageStore().read();
    EXPECT_EQ(chooseStartLanguage("de", stored ? std::optional<std::string_view>(*stored) : std::nullopt), 4);

    const wchar_t text[] = L"3";
    setRaw(REG_SZ, text, sizeof text);
    EXPECT_EQ(RegistryLanguageStore().read(), std::nullopt);
    const unsigned char shortValue[2] = {3, 0};
    setRaw(REG_BINARY, shortValue, sizeof shortValue);
    EXPECT_EQ(RegistryLanguageStore().read(), std::nullopt);

    // A good value written over the bad one counts again.
    ASSERT_TRUE(RegistryLanguageStore().write(3));
    EXPECT_EQ(RegistryLanguageStore().read(), "3");
}

} // namespace
} // namespace kavlo
