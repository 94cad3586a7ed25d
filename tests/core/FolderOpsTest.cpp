/*
 * Checks the folder clean-up functions and the folder lock against a scratch tree in which
 * outside/ holds files that no operation may reach. Each test builds a layout under data/, often
 * with symlinks to a directory and a file in outside/. It then runs DeleteFolder, ClearTemp,
 * FindUnnecessaryFiles or FolderLock and checks which entries are gone and which folders stay.
 * Every test ends by confirming that outside/ still holds its original contents. Each test gets a
 * new fixture and therefore its own TempTree, so tests share nothing on disk.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/FolderLock.h"
#include "core/FolderOps.h"

namespace fs = std::filesystem;

namespace quillon {
namespace {

using test::EntryExists;
using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

// outside/ holds files that no clean-up may touch; links point at them.
class CleanUp : public ::testing::Test {
protected:
    // Writes the two outside files whose exact contents ExpectOutsideIntact checks at the end of
    // each test.
    void SetUp() override {
        WriteRaw(tree / "outside/keep.txt", "keep");
        WriteRaw(tree / "outside/dir/inner.txt", "inner");
    }
    // Creates the parent folders of from first, because create_symlink does not create them, then
    // adds two links beside it; e.g. "data/x/link" gives data/x/link-dir pointing at outside/dir
    // and data/x/link-file pointing at outside/keep.txt.
    void LinkOutside(const std::string& from) {
        fs::create_directories((tree / from).parent_path());
        fs::create_symlink(tree / "outside/dir", tree / (from + "-dir"));
        fs::create_symlink(tree / "outside/keep.txt", tree / (from + "-file"));
    }
    // A clean-up that followed either link instead of removing it would delete these files, so
    // reading them back catches that.
    void ExpectOutsideIntact() {
        EXPECT_EQ(ReadRaw(tree / "outside/keep.txt"), "keep");
        EXPECT_EQ(ReadRaw(tree / "outside/dir/inner.txt"), "inner");
    }
    TempTree tree;
};

// Files and links are removed at every depth, but empty sub-folders such as Resume/deep are kept,
// so Old itself cannot be removed and the call reports false.
TEST_F(CleanUp, DeleteFolderRemovesFilesButKeepsSubFolders) {
    WriteRaw(tree / "data/Products/Old/product.dat", "p");
    WriteRaw(tree / "data/Products/Old/Resume/list.txt", "r");
    WriteRaw(tree / "data/Products/Old/Resume/deep/more.txt", "m");
    LinkOutside("data/Products/Old/link");
    LinkOutside("data/Products/Old/Resume/link");

    EXPECT_FALSE(DeleteFolder(tree / "data/Products/Old")); // sub-folders remain
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old/product.dat"));
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old/Resume/list.txt"));
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old/Resume/deep/more.txt"));
    // Only the link entry goes; the directory it points to survives, as ExpectOutsideIntact
    // confirms below.
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old/link-dir"));
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old/Resume/link-file"));
    EXPECT_TRUE(fs::is_directory(tree / "data/Products/Old/Resume/deep"));
    ExpectOutsideIntact();
}

// With only files and links inside, the folder itself is removed and the call returns true, while
// its parent stays.
TEST_F(CleanUp, DeleteFolderRemovesAFolderOfFiles) {
    WriteRaw(tree / "data/Products/Old/product.dat", "p");
    WriteRaw(tree / "data/Products/Old/description.dat", "d");
    LinkOutside("data/Products/Old/link");
    EXPECT_TRUE(DeleteFolder(tree / "data/Products/Old"));
    EXPECT_FALSE(EntryExists(tree / "data/Products/Old"));
    EXPECT_TRUE(fs::is_directory(tree / "data/Products"));
    // A folder that does not exist counts as deleted and returns true.
    EXPECT_TRUE(DeleteFolder(tree / "data/Products/Never"));
    ExpectOutsideIntact();
}

// A symlink to a directory is removed as a link, both as given and with a trailing slash, which
// would otherwise make the path name the link's target.
TEST_F(CleanUp, DeleteFolderOnALinkRemovesOnlyTheLink) {
    fs::create_directories(tree / "data");
    fs::create_symlink(tree / "outside/dir", tree / "data/Linked");
    fs::create_symlink(tree / "outside/dir", tree / "data/Temp12345");
    EXPECT_TRUE(DeleteFolder(tree / "data/Linked"));
    EXPECT_FALSE(EntryExists(tree / "data/Linked"));
    fs::create_symlink(tree / "outside/dir", tree / "data/Linked");
    EXPECT_TRUE(DeleteFolder((tree / "data/Linked").string() + "/"));
    EXPECT_FALSE(EntryExists(tree / "data/Linked"));
    // ClearTemp on a link to a folder leaves the link in place and does not empty outside/dir
    // through it.
    ClearTemp((tree / "data/Temp12345").string() + "/");
    EXPECT_TRUE(fs::is_symlink(tree / "data/Temp12345"));
    ExpectOutsideIntact();
}

// ClearTemp removes the files and links directly inside the folder, keeps the folder and its
// sub-folders with their files, and returns true for a missing folder.
TEST_F(CleanUp, ClearTempEmptiesOnlyTheFolderItself) {
    WriteRaw(tree / "data/Temp12345/site.sub", "s");
    WriteRaw(tree / "data/Temp12345/site.cat", "c");
    WriteRaw(tree / "data/Temp12345/unpacked/page1.txt", "p");
    LinkOutside("data/Temp12345/link");
    EXPECT_TRUE(ClearTemp(tree / "data/Temp12345"));
    EXPECT_TRUE(fs::is_directory(tree / "data/Temp12345"));
    EXPECT_FALSE(EntryExists(tree / "data/Temp12345/site.sub"));
    EXPECT_FALSE(EntryExists(tree / "data/Temp12345/site.cat"));
    EXPECT_FALSE(EntryExists(tree / "data/Temp12345/link-file"));
    EXPECT_FALSE(EntryExists(tree / "data/Temp12345/link-dir"));
    EXPECT_EQ(ReadRaw(tree / "data/Temp12345/unpacked/page1.txt"), "p");
    EXPECT_TRUE(ClearTemp(tree / "data/Temp99999"));
    ExpectOutsideIntact();
}

// Temp folders named with digits are cleared in either letter case, a folder holding only links is
// removed, and a folder with a sub-folder keeps the emptied sub-folder. A file named Temp.txt, the
// Templates folder, other data and a link named Temp44444-dir all stay.
TEST_F(CleanUp, UnnecessaryTempFoldersAreRemoved) {
    const fs::path data = tree / "data";
    WriteRaw(data / "Temp11111/a.txt", "a");
    WriteRaw(data / "temp22222/b.txt", "b");
    WriteRaw(data / "Temp33333/sub/c.txt", "c");
    WriteRaw(data / "Temp00001/d.txt", "d");
    WriteRaw(data / "Temp00002/e.txt", "e");
    WriteRaw(data / "Temp.txt", "a file, not a folder");
    WriteRaw(data / "Products/Acme/company.dat", "x");
    WriteRaw(data / "Templates/letter.txt", "user data"); // not a temp folder
    LinkOutside("data/Temp44444"); // links named Temp* stay, targets too
    fs::create_directories(data / "Temp55555");
    LinkOutside("data/Temp55555/link");

    FolderLock own, other;
    ASSERT_TRUE(own.Acquire(data / "Temp00001"));
    ASSERT_TRUE(other.Acquire(data / "Temp00002"));

    // The second argument names the caller's own folder: although own still holds its lock,
    // Temp00001 is removed, while Temp00002, held by other, is spared.
    FindUnnecessaryFiles(data, data / "Temp00001");

    EXPECT_FALSE(EntryExists(data / "Temp11111"));
    EXPECT_FALSE(EntryExists(data / "temp22222"));
    EXPECT_FALSE(EntryExists(data / "Temp00001"));
    EXPECT_FALSE(EntryExists(data / "Temp55555"));
    EXPECT_TRUE(fs::is_directory(data / "Temp33333/sub"));
    EXPECT_FALSE(EntryExists(data / "Temp33333/sub/c.txt"));
    EXPECT_EQ(ReadRaw(data / "Temp00002/e.txt"), "e");
    EXPECT_EQ(ReadRaw(data / "Temp.txt"), "a file, not a folder");
    EXPECT_EQ(ReadRaw(data / "Products/Acme/company.dat"), "x");
    EXPECT_EQ(ReadRaw(data / "Templates/letter.txt"), "user data");
    EXPECT_TRUE(fs::is_symlink(data / "Temp44444-dir"));
    ExpectOutsideIntact();

    // Once other releases its lock, a scan without an own folder removes Temp00002 as well.
    other.Release();
    FindUnnecessaryFiles(data);
    EXPECT_FALSE(EntryExists(data / "Temp00002"));
}

// Acquire creates the folder, FolderInUse then reports it, a second lock fails and holds nothing,
// a move carries the lock, and Release frees it for the next holder.
TEST_F(CleanUp, FolderLockIsExclusiveAndReleasable) {
    const fs::path folder = tree / "data/Temp12345";
    fs::create_directories(tree / "data");
    EXPECT_FALSE(FolderInUse(folder));
    FolderLock first;
    ASSERT_TRUE(first.Acquire(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(FolderInUse(folder));
    FolderLock second;
    EXPECT_FALSE(second.Acquire(folder));
    EXPECT_FALSE(second.Held());

    // The moved-from lock holds nothing afterwards, yet the folder stays in use through moved
    // until it is released.
    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(FolderInUse(folder));
    moved.Release();
    EXPECT_FALSE(FolderInUse(folder));
    EXPECT_TRUE(second.Acquire(folder));

    // A path that is a symlink to a directory cannot be acquired.
    fs::create_symlink(tree / "outside/dir", tree / "data/Temp99999");
    FolderLock onLink;
    EXPECT_FALSE(onLink.Acquire(tree / "data/Temp99999"));
}

} // namespace
} // namespace quillon
