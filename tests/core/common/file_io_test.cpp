/*
 * Tries file reading and atomic saving on real files in throw-away folders. The loaders are given
 * things that are no regular files and must refuse them without waiting. Saving is judged by what
 * it leaves behind: put sets up the old state, save replaces it, and get, modeOf and the folder
 * listing show content, permissions and stray files. The save tests run with both kinds of
 * temporary file. Calls that could hang run under a time limit, and the save that is killed runs
 * in a forked child.
 */
#include "core/common/file_io.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/common/mapped_file.h"
#include "core/print/gradation.h"
#include "core/settings/settings.h"
#include "core/vector/vmg.h"
#include "process_guard.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vistarel::common::ByteBlock;
using vistarel::common::readWholeFile;
using vistarel::common::SaveTemporary;
using vistarel::common::writeFileAtomically;

namespace {

class Folder {
public:
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vistarel-io-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string it is given, so tmpl holds the real name
        // only once the call has succeeded; otherwise path_ stays empty.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        // With the error_code a failed removal is reported there rather than thrown; an exception
        // leaving a destructor would end the program.
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The stream is a temporary and is closed at the end of the statement, so the text is in the file
// when put returns. An existing file is emptied in place and keeps its mode.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool save(const std::string& path, const std::string& text, SaveTemporary how) {
    return writeFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                               how);
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky; a path that cannot be examined gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const SaveTemporary kBothWays[] = {SaveTemporary::Unnamed, SaveTemporary::Named};

}  // namespace

// Every loader meets a named pipe, a folder and a device in a file's place: each must answer
// at once (opening a pipe without a writer would wait for ever) and read nothing.
TEST(FileInput, OnlyRegularFilesAreReadAndNothingBlocks) {
    Folder dir;
    const std::string fifo = dir.file("pipe.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.tif"));
    for (const std::string& path : {fifo, dir.file("folder.tif"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const int code = testguard::exitCodeWithin(2000ms, [&] {
            ByteBlock bytes;
            vistarel::vector::Drawing drawing;
            // Starts as Read, so bit 4 is also set if loadIniFile leaves it untouched.
            vistarel::settings::IniLoad how = vistarel::settings::IniLoad::Read;
            vistarel::settings::loadIniFile(path, &how);
            // The operator | rather than || tries every loader even after one has accepted the
            // path; 9, for example, would mean that readWholeFile and openRegularFile did.
            return (readWholeFile(path, bytes) ? 1 : 0) |
                   (vistarel::vector::loadVmgFile(path, drawing).isDone() ? 2 : 0) |
                   (how != vistarel::settings::IniLoad::Unreadable ? 4 : 0) |
                   (vistarel::common::openRegularFile(path) >= 0 ? 8 : 0) |
                   (vistarel::common::MappedFile().open(path) ? 16 : 0);
        });
        EXPECT_EQ(code, 0) << "-1: hung; otherwise the loaders that accepted it (bit mask)";
    }
    put(dir.file("a.bin"), "abc");
    ByteBlock bytes;
    ASSERT_TRUE(readWholeFile(dir.file("a.bin"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_FALSE(readWholeFile(dir.file("a.bin"), bytes, 2));  // over the caller's limit
    EXPECT_FALSE(readWholeFile(dir.file("missing"), bytes));
}

TEST(Saving, ExistingFileKeepsItsPermissionsAndNewFilesFollowTheUmask) {
    // New files are commonly asked for with 0666, and 0666 without 022 leaves the 0644 expected
    // below. The mask belongs to the whole process, so it is put back at the end.
    const mode_t oldMask = ::umask(022);
    for (auto how : kBothWays) {
        Folder dir;
        const std::string path = dir.file("bild.tif");
        // 0664 has a group write bit that the mask 022 would remove at creation, so it survives
        // only if the mode is set explicitly.
        for (mode_t mode : {0600, 0640, 0664, 0755}) {
            put(path, "old");
            ::chmod(path.c_str(), mode);
            ASSERT_TRUE(save(path, "new", how)) << std::oct << mode;
            EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
            EXPECT_EQ(get(path), "new");
        }
        const std::string fresh = dir.file("neu.tif");
        ASSERT_TRUE(save(fresh, "x", how));
        EXPECT_EQ(modeOf(fresh), 0644u);
        EXPECT_EQ(testguard::folderContents(dir.path()).size(), 2u);  // nothing left beside
    }
    ::umask(oldMask);
}

TEST(Saving, GroupIsKeptWhereItMayBeSet) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file any group";
    for (auto how : kBothWays) {
        Folder dir;
        const std::string path = dir.file("bild.tif");
        put(path, "old");
        ASSERT_EQ(::chown(path.c_str(), 4321, 4242), 0);
        ::chmod(path.c_str(), 0640);
        ASSERT_TRUE(save(path, "new", how));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The save runs as root, so a newly created file would be root's unless the owner is
        // carried over as well.
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4242u);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

// A link stays a link and the file it names gets the content, through chains and relative
// targets; a dangling link names the file to create.
TEST(Saving, ThroughSymbolicLinksToTheirTargets) {
    for (auto how : kBothWays) {
        Folder dir;
        fs::create_directory(dir.file("real"));
        put(dir.file("real/bild.tif"), "old");
        // A relative target counts from the folder the link lies in, not from the working
        // directory.
        fs::create_symlink("real/bild.tif", dir.file("link.tif"));
        fs::create_symlink(dir.file("link.tif"), dir.file("chain.tif"));
        fs::create_symlink("real/neu.tif", dir.file("dangling.tif"));
        ASSERT_TRUE(save(dir.file("link.tif"), "one", how));
        EXPECT_EQ(get(dir.file("real/bild.tif")), "one");
        ASSERT_TRUE(save(dir.file("chain.tif"), "two", how));
        EXPECT_EQ(get(dir.file("real/bild.tif")), "two");
        ASSERT_TRUE(save(dir.file("dangling.tif"), "three", how));
        EXPECT_EQ(get(dir.file("real/neu.tif")), "three");
        for (const char* link : {"link.tif", "chain.tif", "dangling.tif"})
            EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
        EXPECT_EQ(testguard::folderContents(dir.file("real")).size(), 2u);
        fs::create_symlink("loop.tif", dir.file("loop.tif"));
        EXPECT_FALSE(save(dir.file("loop.tif"), "x", how));
    }
}

// A file without write permission, a folder and a named pipe are not replaced. Root may write
// anything, so a file without any write bit counts as read-only for root too.
TEST(Saving, RefusedTargetsStayAsTheyWere) {
    for (auto how : kBothWays) {
        Folder dir;
        put(dir.file("nur-lesen.tif"), "old");
        ::chmod(dir.file("nur-lesen.tif").c_str(), 0444);
        fs::create_directory(dir.file("ordner.tif"));
        ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
        const auto before = testguard::folderContents(dir.path());
        for (const char* name : {"nur-lesen.tif", "ordner.tif", "pipe.tif"}) {
            const std::string path = dir.file(name);
            EXPECT_EQ(testguard::exitCodeWithin(2000ms, [&] { return save(path, "new", how); }), 0)
                << name;
        }
        EXPECT_EQ(modeOf(dir.file("nur-lesen.tif")), 0444u);
        EXPECT_EQ(testguard::folderContents(dir.path()), before);
        EXPECT_FALSE(save(dir.file("fehlt/bild.tif"), "x", how));
    }
}

// A save interrupted by a signal leaves the folder as it was: the unnamed temporary vanishes
// with the process whatever the signal, the named one is removed on SIGINT and SIGTERM.
TEST(Saving, KilledMidSaveLeavesTheFolderAsItWas) {
    // Zero pages mapped but never touched: a large save that costs no memory.
    constexpr size_t kBytes = size_t{512} << 20;
    void* zeros =
        ::mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    struct Case {
        SaveTemporary how;
        int signal;
    };
    // SIGKILL cannot be caught, so no clean-up code could remove a named file then; it is paired
    // with the unnamed kind alone.
    for (const Case c : {Case{SaveTemporary::Unnamed, SIGKILL}, Case{SaveTemporary::Named, SIGTERM},
                         Case{SaveTemporary::Named, SIGINT}}) {
        SCOPED_TRACE(c.signal);
        Folder dir;
        put(dir.file("bild.tif"), "old");
        const auto before = testguard::folderContents(dir.path());
        const pid_t pid = ::fork();
        // The child leaves through _exit and so runs no destructors; Folder's would delete the
        // folder the parent is looking at.
        if (pid == 0) {
            writeFileAtomically(dir.file("bild.tif"), {static_cast<const uint8_t*>(zeros), kBytes},
                                c.how);
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        // Wait until the temporary file is being written, then kill.
        bool caught = false;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!caught && std::chrono::steady_clock::now() < end) {
            // An unnamed file has no entry in the folder, so the child itself is examined; a named
            // one shows up as a second entry beside bild.tif.
            caught = c.how == SaveTemporary::Unnamed
                         ? testguard::holdsUnnamedFileIn(pid, dir.path())
                         : std::distance(fs::directory_iterator(dir.path()),
                                         fs::directory_iterator{}) > 1;
            // The child has already ended and is reaped here; caught stays false and the assertion
            // below reports it.
            if (!caught && ::waitpid(pid, nullptr, WNOHANG) == pid) break;
        }
        if (caught) ::kill(pid, c.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(caught) << "the save ended before it could be interrupted";
        // Cleaning up must not turn the signal into a normal exit: the child still has to die of
        // the signal it was sent.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
        EXPECT_EQ(testguard::folderContents(dir.path()), before);
    }
    ::munmap(zeros, kBytes);
}
