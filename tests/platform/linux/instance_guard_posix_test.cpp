/*
 * Tests for FileLockInstanceGuard and markPlaces, each run on real temporary folders. Every test
 * builds MarkPlace values and hands a list of them to one or more guards, then checks what
 * takeInstanceMark returns. serviceProgramRunning is checked against a HeldLock held on a service
 * mark file. The guard tests depend on a mark staying held while its guard lives and being let go
 * when the guard is destroyed or gives way.
 */
#include "platform/linux/instance_guard_posix.h"
#include "support/held_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavlo::test {
namespace {

using Mark = InstanceGuard::Mark;

// A folder of the test's own, removed with all in it at the end.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp rewrites the trailing six X's inside the string's own buffer, so the name must
        // end in them and the buffer must be writable. On failure m_path stays empty and the
        // expectation below reports it.
        std::string folder = (std::filesystem::temp_directory_path() / "kavlo-guard-XXXXXX").string();
        if (::mkdtemp(folder.data()))
            m_path = folder;
        EXPECT_FALSE(m_path.empty());
    }
    ~TempFolder()
    {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A place in a folder that must exist already, as the runtime folder must.
MarkPlace placeIn(const TempFolder& dir, const char* name = "")
{
    const std::filesystem::path folder = dir.path() / name;
    // The folder and the already-existing path are the same folder, so the guard has nothing to
    // create. The last member is left default, which gives the mark file no machine suffix.
    return {folder, folder, {}};
}

mode_t modeOf(const std::filesystem::path& path)
{
    // It is zeroed so a failed lstat reads as mode 0. lstat reports a symlink's own mode rather
    // than its target's.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return info.st_mode & 07777;
}

TEST(InstanceGuard, OnlyOneHolderOfTheMarkAtATime)
{
    TempFolder folder;
    FileLockInstanceGuard first({placeIn(folder)});
    FileLockInstanceGuard second({placeIn(folder)});
    EXPECT_EQ(first.takeInstanceMark(), Mark::Taken);
    EXPECT_EQ(second.takeInstanceMark(), Mark::HeldByOther);
    // A guard that already holds the mark gets Taken again, not HeldByOther.
    EXPECT_EQ(first.takeInstanceMark(), Mark::Taken) << "taking it again is no conflict with itself";
}

TEST(InstanceGuard, MarkIsFreeAgainOnceItsHolderIsGone)
{
    TempFolder folder;
    {
        FileLockInstanceGuard first({placeIn(folder)});
        ASSERT_EQ(first.takeInstanceMark(), Mark::Taken);
    }
    FileLockInstanceGuard next({placeIn(folder)});
    EXPECT_EQ(next.takeInstanceMark(), Mark::Taken);
}

TEST(InstanceGuard, CopiesThatSeeDifferentPlacesMeetInTheOneTheyShare)
{
    TempFolder runtimeFolder;
    TempFolder homeFolder;
    const MarkPlace runtime = placeIn(runtimeFolder);
    const MarkPlace home = placeIn(homeFolder);
    {
        // Started without a session, then one with.
        FileLockInstanceGuard first({home});
        ASSERT_EQ(first.takeInstanceMark(), Mark::Taken);
        FileLockInstanceGuard second({runtime, home});
        // second fails on home, which first holds, even though runtime was free.
        EXPECT_EQ(second.takeInstanceMark(), Mark::HeldByOther);
        FileLockInstanceGuard third({runtime});
        // third getting runtime proves that second released runtime after it failed on home.
        EXPECT_EQ(third.takeInstanceMark(), Mark::Taken) << "the copy that gave way let go of every mark";
    }
    // Started in a session that ended since, then one without.
    FileLockInstanceGuard first({runtime, home});
    ASSERT_EQ(first.takeInstanceMark(), Mark::Taken);
    FileLockInstanceGuard second({home});
    // first holds both places, so a copy that only sees home still meets it there.
    EXPECT_EQ(second.takeInstanceMark(), Mark::HeldByOther);
}

TEST(InstanceGuard, ServiceProgramCountsOnlyWhileItHoldsItsMark)
{
    TempFolder runtimeFolder;
    TempFolder homeFolder;
    const MarkPlace runtime = placeIn(runtimeFolder);
    MarkPlace home = placeIn(homeFolder);
    // With a machine set, home's mark files get "." plus the machine as a suffix (see the check on
    // markFile's filename further down). otherMachine's lock file therefore differs from this one.
    home.machine = "this-machine";
    FileLockInstanceGuard guard({runtime, home});

    EXPECT_FALSE(guard.serviceProgramRunning()) << "no mark file";
    for (const MarkPlace& place : {runtime, home}) {
        SCOPED_TRACE(place.folder);
        {
            // A HeldLock on the service mark file plays a running service program for as long as
            // it is in scope.
            HeldLock service(place.markFile(kServiceMarkName));
            EXPECT_TRUE(guard.serviceProgramRunning());
        }
        EXPECT_FALSE(guard.serviceProgramRunning()) << "file left behind by a service program that ended";
        // The file is left behind after the lock goes, so the guard must test the lock and not the
        // file's existence.
        EXPECT_TRUE(std::filesystem::exists(place.markFile(kServiceMarkName)));
    }
    FileLockInstanceGuard otherMachine({placeIn(homeFolder)});
    HeldLock service(home.markFile(kServiceMarkName));
    EXPECT_FALSE(otherMachine.serviceProgramRunning()) << "another machine's service program, in a shared home";
}

TEST(InstanceGuard, WithoutASafePlaceTheProgramRunsUnmarked)
{
    // With no places at all, the guard cannot mark anything and reports no service program.
    FileLockInstanceGuard guard({});
    EXPECT_EQ(guard.takeInstanceMark(), Mark::NoSafePlace);
    EXPECT_FALSE(guard.serviceProgramRunning());
}

TEST(InstanceGuard, ItsOwnFolderIsMadePrivateOrRefused)
{
    TempFolder base;
    const std::filesystem::path home = base.path();
    const auto placeBelowHome = [&home](const char* name) {
        // The folder lies three levels below existing, so the guard must create
        // name/state/kavlo-rx4 itself.
        return MarkPlace{home / name / "state" / "kavlo-rx4", home, {}};
    };

    const MarkPlace fresh = placeBelowHome("fresh");
    FileLockInstanceGuard made({fresh});
    EXPECT_EQ(made.takeInstanceMark(), Mark::Taken);
    // Every level the guard created must be owner-only, not just the last one.
    for (const auto& folder : {fresh.folder, fresh.folder.parent_path(), fresh.folder.parent_path().parent_path()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    FileLockInstanceGuard again({fresh});
    EXPECT_EQ(again.takeInstanceMark(), Mark::HeldByOther) << "an existing private folder is fine";

    const MarkPlace open = placeBelowHome("open");
    std::filesystem::create_directories(open.folder);
    // Each of these modes gives some access to group or others, and each must be refused, not
    // repaired.
    for (const mode_t mode : {0755, 0750, 0705, 0770, 0707}) {
        ::chmod(open.folder.c_str(), mode);
        FileLockInstanceGuard guard({open});
        EXPECT_EQ(guard.takeInstanceMark(), Mark::NoSafePlace) << std::oct << mode;
    }

    const MarkPlace link = placeBelowHome("link");
    std::filesystem::create_directories(link.folder.parent_path());
    // A symlink is refused even when its target is an acceptable private folder.
    std::filesystem::create_directory_symlink(fresh.folder, link.folder);
    FileLockInstanceGuard throughLink({link});
    EXPECT_EQ(throughLink.takeInstanceMark(), Mark::NoSafePlace);

    const MarkPlace file = placeBelowHome("file");
    std::filesystem::create_directories(file.folder.parent_path());
    // A regular file sitting where the folder should be is refused.
    std::ofstream(file.folder).put('\n');
    FileLockInstanceGuard onFile({file});
    EXPECT_EQ(onFile.takeInstanceMark(), Mark::NoSafePlace);

    const MarkPlace noHome{home / "missing" / ".local" / "state" / "kavlo-rx4", home / "missing", {}};
    FileLockInstanceGuard homeless({noHome});
    EXPECT_EQ(homeless.takeInstanceMark(), Mark::NoSafePlace);
    // When existing is missing, it is not created, and the attempt fails.
    EXPECT_FALSE(std::filesystem::exists(noHome.existing)) << "a missing home is not made";
}

TEST(InstanceGuard, PlacesComeFromTheUserDatabaseAlone)
{
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::vector<MarkPlace> places = markPlaces(::geteuid());
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].folder, "/run/user/" + std::to_string(::geteuid()));
    EXPECT_EQ(places[0].existing, places[0].folder) << "the runtime folder is never made";
    EXPECT_EQ(places[1].folder, std::filesystem::path(user->pw_dir) / ".local/state/kavlo-rx4");
    EXPECT_EQ(places[1].existing, user->pw_dir);
    EXPECT_FALSE(places[1].machine.empty());
    EXPECT_EQ(places[1].markFile(kInstanceMarkName).filename(),
              std::string(kInstanceMarkName) + "." + places[1].machine);

    // What a changed environment says does not count.
    const std::pair<const char*, const char*> variables[] = {
        {"XDG_RUNTIME_DIR", "/tmp"}, {"HOME", "/tmp"}, {"XDG_STATE_HOME", "/tmp"}, {"TMPDIR", "/var/tmp"}};
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        const std::string kept = old ? old : "";
        ::setenv(name, value, 1);
        const std::vector<MarkPlace> changed = markPlaces(::geteuid());
        old ? ::setenv(name, kept.c_str(), 1) : ::unsetenv(name);
        ASSERT_EQ(changed.size(), 2u) << name;
        EXPECT_EQ(changed[0].folder, places[0].folder) << name;
        EXPECT_EQ(changed[1].folder, places[1].folder) << name;
    }

    const passwd* nobody = ::getpwnam("nobody");
    if (nobody) {
        // The second argument is a root prefix. Both paths are placed under it, with pw_dir joined
        // as a relative path.
        const std::vector<MarkPlace> theirs = markPlaces(nobody->pw_uid, "/root-of-a-test");
        ASSERT_EQ(theirs.size(), 2u);
        EXPECT_EQ(theirs[0].folder, "/root-of-a-test/run/user/" + std::to_string(nobody->pw_uid));
        EXPECT_EQ(theirs[1].existing, "/root-of-a-test" / std::filesystem::path(nobody->pw_dir).relative_path());
    }
    // A user the database does not know has no home: only the runtime folder is left.
    EXPECT_EQ(markPlaces(3'999'999'999u).size(), 1u);
}

} // namespace
} // namespace kavlo::test
