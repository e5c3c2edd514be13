/*
 * Tests the functions that list, name, save and open the saved favourites and playlists of a
 * profile, each against real files in a temporary folder. Saves are checked for what they write,
 * for leaving no temporary file behind, for keeping the mode of the file they replace, and for
 * leaving the old file whole when a write fails. FileSizeLimit makes that failure happen by
 * capping file size for the process and ignoring the signal that would otherwise end it.
 */
#include "IniFile.h"
#include "ListName.h"
#include "SavedLists.h"
#include "TempDir.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kalvuno;

namespace {

TEST(SavedLists, ListsExactSuffixesInCollationOrder)
{
    TempDir tmp;
    const QString folder = tmp.path("favorites/");
    QDir().mkpath(folder);
    // Only names ending in exactly ".fvr" count: "ABC.FVR" differs in case and "x.fvr~" has more
    // after the suffix, so both stay out, while ".fvr" alone gives the empty name.
    for (const char *name : {"b.fvr", "ABC.FVR", "a.fvr", "x.fvr~", "い.fvr", "あ.fvr", "c.pl", ".fvr"})
        writeBytes(folder + QString::fromUtf8(name), "[Favorite]\r\n");
    // A folder with the suffix is listed like a file, as "folder" in the expected list shows.
    QDir().mkpath(folder + "folder.fvr");
    // Names come without their suffix and in collation order: the empty name first, then the Latin
    // letters, then the kana.
    EXPECT_EQ(listSavedNames(folder, ".fvr"), (QStringList{"", "a", "b", "folder", "あ", "い"}));
    EXPECT_EQ(listSavedNames(folder, ".pl"), QStringList{"c"});
    // A folder that does not exist gives an empty list rather than a failure.
    EXPECT_EQ(listSavedNames(tmp.path("missing/"), ".pl"), QStringList());
}

TEST(SavedLists, NamesOfListFiles)
{
    const struct
    {
        QString name;
        bool usable;
    } rows[] = {{"朝の音楽", true}, {"a/b", false}, {"a\\b", false}, {"tab\there", false}, {"x\x7f", false},
                {"..", true}, {"", true}};
    for (const auto &r : rows)
        EXPECT_EQ(isUsableListName(r.name), r.usable) << r.name.toStdString();

    // The limit is 32 bytes of CP932. Forty ASCII letters are cut to 32. Seventeen full-width kana
    // take two bytes each, 34 in all, and are cut to 16, which is 32 bytes. "a" plus 16 kana is 33
    // bytes and becomes "a" plus 15, which is 31 bytes, so no kana is cut in half.
    const struct
    {
        QString in, out;
    } fits[] = {{"abc", "abc"},
                {QString(40, u'a'), QString(32, u'a')},
                {QString(17, u'あ'), QString(16, u'あ')},
                {"a" + QString(16, u'あ'), "a" + QString(15, u'あ')},
                {QString(20, u'ｱ'), QString(20, u'ｱ')}}; // half-width kana take one byte
    for (const auto &f : fits)
        EXPECT_EQ(fitToCp932Bytes(f.in, kPlaylistNameBytes), f.out) << f.in.toStdString();
}

TEST(SavedLists, SavedCopyHasNoPlayCountsAndReplacesAtOnce)
{
    TempDir tmp;
    const QString current = tmp.path("Current.ini");
    // The first section's count becomes "--" and the second section, which has none, gets one
    // added, so every section of the saved copy ends with a "--" count.
    writeBytes(current, "[aaaaaaaaaaaaaaaa]\r\nTitle=A\r\nMP3Count=12\r\n[http://h/b.mp3]\r\nTitle=B\r\n");
    const QString target = tmp.path("playlists/朝.pl");
    ASSERT_EQ(saveListCopy(current, target), SaveListResult::Saved);
    EXPECT_EQ(readBytes(target),
              QByteArray("[aaaaaaaaaaaaaaaa]\r\nTitle=A\r\nMP3Count=--\r\n[http://h/b.mp3]\r\nTitle=B\r\nMP3Count=--\r\n"));
    EXPECT_EQ(QDir(tmp.path("playlists")).entryList(QDir::Files | QDir::Hidden), QStringList{"朝.pl"})
        << "no temporary file is left";
    EXPECT_EQ(readBytes(current).count("MP3Count=12"), 1) << "the current list keeps its counts";

    // A failed save keeps the saved playlist as it was.
    QFile::remove(current);
    // With the source gone, the save reports WriteFailed and the earlier copy at the target stays
    // as it was.
    EXPECT_EQ(saveListCopy(current, target), SaveListResult::WriteFailed);
    EXPECT_TRUE(readBytes(target).contains("MP3Count=--"));
    EXPECT_EQ(QDir(tmp.path("playlists")).entryList(QDir::Files | QDir::Hidden), QStringList{"朝.pl"});

    // Only one level of folder is made.
    writeBytes(current, "[k]\r\n");
    EXPECT_EQ(saveListCopy(current, tmp.path("a/b/c.pl")), SaveListResult::FolderFailed);

    // Opening copies the file back byte for byte; a missing one changes nothing.
    ASSERT_TRUE(copyFileOver(target, current));
    EXPECT_EQ(readBytes(current), readBytes(target));
    EXPECT_FALSE(copyFileOver(tmp.path("playlists/none.pl"), current));
    EXPECT_EQ(readBytes(current), readBytes(target));
}

// Gives the permission bits of a file, setuid, setgid and sticky included, or 0 when stat fails,
// so a missing file never matches a real mode.
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every way a file of the profile is saved over keeps the mode the file had,
// and a new file gets the mode the umask gives, never a temporary file's 0600.
TEST(SavedLists, SavesKeepTheModeOfTheFileTheyReplace)
{
    TempDir tmp;
    const QString current = tmp.path("Current.ini");
    writeBytes(current, "[aaaaaaaaaaaaaaaa]\r\nTitle=A\r\nMP3Count=3\r\n");
    QDir().mkpath(tmp.path("playlists"));
    // With umask 022, a new file should come out as 0644, the value checked for each kind of save
    // once its file has been removed.
    const mode_t oldMask = ::umask(022);
    const struct
    {
        const char *what;
        QString path;
        std::function<bool(const QString &)> save;
    } rows[] = {
        {"saved playlist", tmp.path("playlists/朝.pl"),
         [&](const QString &p) { return saveListCopy(current, p) == SaveListResult::Saved; }},
        {"playlist opened as the current one", tmp.path("Opened.ini"),
         [&](const QString &p) { return copyFileOver(current, p); }},
        {"configuration", tmp.path("Kalvuno.ini"),
         [](const QString &p) { return IniFile(p).writeInteger(u"General", u"RepeatMode", 2); }},
    };
    for (const auto &r : rows) {
        // Each mode is set before the save, so a save that made a fresh file with a mode of its
        // own would show in the comparison; 0640 and 0664 differ from what the umask gives.
        for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0664)}) {
            writeBytes(r.path, "[old]\r\n");
            ::chmod(QFile::encodeName(r.path).constData(), mode);
            ASSERT_TRUE(r.save(r.path)) << r.what;
            EXPECT_EQ(modeOf(r.path), mode) << r.what << " saved over a file of mode " << std::oct << mode;
        }
        QFile::remove(r.path);
        ASSERT_TRUE(r.save(r.path)) << r.what;
        EXPECT_EQ(modeOf(r.path), mode_t(0644)) << r.what << " as a new file";
    }
    ::umask(oldMask);
}

// While it lives, no file may grow beyond `bytes`: a write past that fails
// as it would on a full disk.
class FileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard one, so the destructor can raise it back.
    // SIGXFSZ is ignored because its default action ends the process; with it ignored, the write
    // fails with an error instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
};

// A save that the disk refuses half way says so and leaves the file as it was.
TEST(SavedLists, ASaveTheDiskRefusesKeepsTheOldFile)
{
    TempDir tmp;
    const QByteArray old = "[old]\r\nTitle=A\r\n";
    const QString current = tmp.path("Current.ini");
    const QString big = tmp.path("big.ini");
    QByteArray many;
    for (int i = 0; i < 50; ++i)
        many += "[k" + QByteArray::number(i) + "]\r\nTitle=T\r\n";
    writeBytes(big, many);
    writeBytes(current, many);
    QDir().mkpath(tmp.path("playlists"));
    const struct
    {
        const char *what;
        QString path;
        std::function<bool(const QString &)> save;
    } rows[] = {
        {"saved playlist", tmp.path("playlists/朝.pl"),
         [&](const QString &p) { return saveListCopy(current, p) == SaveListResult::Saved; }},
        {"playlist opened as the current one", tmp.path("Opened.ini"),
         [&](const QString &p) { return copyFileOver(big, p); }},
        {"configuration", tmp.path("Kalvuno.ini"),
         [](const QString &p) { return IniFile(p).writeString(u"General", u"Download", QString(200, u'x')); }},
    };
    for (const auto &r : rows) {
        writeBytes(r.path, old);
        {
            // Ten bytes more than the old file lets that file stay as it is, but stops each of the
            // three saves, which write far more: fifty sections, or a value of 200 characters.
            const FileSizeLimit full(rlim_t(old.size() + 10));
            EXPECT_FALSE(r.save(r.path)) << r.what;
        }
        // The limit is lifted when its scope ends, so the old content is read back unchanged and a
        // second save must now succeed.
        EXPECT_EQ(readBytes(r.path), old) << r.what;
        EXPECT_TRUE(r.save(r.path)) << r.what << " once there is room";
    }
}

} // namespace
