/*
 * Checks reading and writing of M3U, M3U8, PLS and XSPF playlists as lists of PlaylistItem, each
 * holding a location, a title and an artist. Relative names are resolved against a base folder.
 * The fixture fills a temporary folder with songs, a sub-folder and a FIFO, so the tests can show
 * which lines are kept and which are dropped. Also covered are round trips through every format,
 * line breaks inside fields, nested XML entities, and format detection from a file's extension.
 */
#include "PlaylistFiles.h"
#include "TempDir.h"
#include "TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvuno;

namespace {

// A folder with the kinds of things a playlist's line may name: songs, a
// sub-folder of songs, a FIFO.
class PlaylistFolder : public ::testing::Test
{
protected:
    // The sub-folder name holds a space and one song name is Japanese, so path decoding and
    // encoding are exercised; the FIFO is made with mode 0600.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir + "sub dir"));
        for (const char *name : {"a.mp3", "sub dir/b c.mp3", "日本語.mp3"})
            ASSERT_TRUE(writeBytes(m_dir + name, "x"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir + "fifo.mp3").constData(), 0600), 0);
    }
    // Relative lines resolve against the temporary folder.
    QList<PlaylistItem> read(const QByteArray &bytes, PlaylistFormat format) const
    {
        return readPlaylist(bytes, format, m_tmp.dir.path());
    }
    // Expected items hold absolute paths inside the temporary folder.
    PlaylistItem local(const QString &name, const QString &title = {}, const QString &artist = {}) const
    {
        return {m_dir + name, title, artist};
    }

    TempDir m_tmp;
    // Declared after m_tmp, so m_tmp is built before this initialiser reads it; the trailing slash
    // lets names be appended directly.
    QString m_dir = m_tmp.dir.path() + u'/';
};

// The first EXTINF is split at " - " into artist and title. A comma inside quoted attributes does
// not end them. A title does not carry past a dropped smb line. A backslash acts as a separator, a
// file URL is decoded, and surrounding spaces are trimmed. Devices, folders, FIFOs, javascript:,
// drive paths and file URLs with a host are dropped. The last line, which has no line ending, is
// still read through "../".
TEST_F(PlaylistFolder, M3uLinesBecomeEntriesAndWhatIsNotALocationIsSkipped)
{
    const QByteArray file = QByteArray(kUtf8Bom) + "#EXTM3U\r\n"
                            "#EXTINF:123,Hanako - Morning Song\r\n"
                            "a.mp3\r\n"
                            "\r\n"
                            "# a comment\r\n"
                            "#EXTINF:-1 tvg-name=\"x, y\" group=\"z\",Radio, live\r\n"
                            "http://radio.example/stream?a=1&b=2\r\n"
                            "http://radio.example/a song.mp3\r\n"
                            "#EXTINF:5,Lost title\r\n"
                            "smb://server/share/song.mp3\r\n"
                            "sub dir\\b c.mp3\r\n"
                            "file://" + m_dir.toUtf8() + "sub%20dir/b%20c.mp3\r\n"
                            "  " + m_dir.toUtf8() + "later.mp3  \r\n"
                            "/dev/null\r\n"
                            "sub dir\r\n"
                            "fifo.mp3\r\n"
                            "javascript:alert(1)\r\n"
                            "C:\\Music\\song.mp3\r\n"
                            "file://elsewhere/song.mp3\r\n"
                            "#EXTINF:7\r\n"
                            "../" + QFileInfo(m_tmp.dir.path()).fileName().toUtf8() + "/日本語.mp3";
    // The http line with a space comes back with the space encoded as %20.
    const QList<PlaylistItem> expected{
        local("a.mp3", "Morning Song", "Hanako"),
        {"http://radio.example/stream?a=1&b=2", "Radio, live", {}},
        {"http://radio.example/a%20song.mp3", {}, {}},
        local("sub dir/b c.mp3"),
        local("sub dir/b c.mp3"),
        local("later.mp3"),
        local("日本語.mp3"),
    };
    EXPECT_EQ(read(file, PlaylistFormat::M3u), expected);
    // The same bytes, BOM included, give the same result under both M3U formats.
    EXPECT_EQ(read(file, PlaylistFormat::M3u8), expected);
}

// The bytes are re-encoded as CP932 with plain LF endings; the dereference assumes encodeCp932
// succeeded.
TEST_F(PlaylistFolder, M3uThatIsNotUtf8IsReadAsCp932)
{
    const QByteArray file = "#EXTINF:60,山田花子 - 夜明けの歌\n日本語.mp3\n";
    EXPECT_EQ(read(*encodeCp932(QString::fromUtf8(file)), PlaylistFormat::M3u),
              QList<PlaylistItem>{local("日本語.mp3", "夜明けの歌", "山田花子")});
}

// Entries come out in the order 1, 3, 10 whatever their order in the file, and "file3" counts as
// File3. NumberOfEntries is not relied on. The /dev/zero entry is dropped along with its title,
// and keys under [other] are ignored.
TEST_F(PlaylistFolder, PlsEntriesGoByTheirNumbersGapsAndAll)
{
    const QByteArray file = "[playlist]\r\n"
                            "NumberOfEntries=2\r\n"
                            "File10=http://radio.example/ten\r\n"
                            "Title3=Hanako - Three\r\n"
                            "file3=sub dir/b c.mp3\r\n"
                            "File1=a.mp3\r\n"
                            "Title1=Just a title\r\n"
                            "File2=/dev/zero\r\n"
                            "Title2=A device\r\n"
                            "Length1=-1\r\n"
                            "[other]\r\n"
                            "File4=日本語.mp3\r\n"
                            "Version=2\r\n";
    EXPECT_EQ(read(file, PlaylistFormat::Pls),
              (QList<PlaylistItem>{local("a.mp3", "Just a title"), local("sub dir/b c.mp3", "Three", "Hanako"),
                                   {"http://radio.example/ten", {}, {}}}));
}

// The playlist-level location is ignored. Each track takes its first location that can be used,
// with entities and numeric references decoded. A title inside an extension is ignored, and a
// track with no usable location is dropped.
TEST_F(PlaylistFolder, XspfTracksTakeTheirFirstUsableLocation)
{
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                            " <location>http://example.com/this-list.xspf</location>\n"
                            " <trackList>\n"
                            "  <track><location>sub%20dir/b%20c.mp3</location>"
                            "<title>Rock &amp; Roll &#x65E5;</title><creator>A &lt;B&gt;</creator></track>\n"
                            "  <track><location>smb://server/x.mp3</location>"
                            "<location>file://" + m_dir.toUtf8() + "a.mp3</location>"
                            "<location>sub dir/b c.mp3</location>"
                            "<extension application=\"x\"><title>not this</title></extension></track>\n"
                            "  <track><title>No location</title></track>\n"
                            "  <track><location>/dev/null</location></track>\n"
                            "  <track><location>C:/Music/a.mp3</location></track>\n"
                            "  <track><location>https://example.com/s.mp3?x=1&amp;y=2</location></track>\n"
                            "  <track><location>sub dir/b c.mp3</location><title>Spaces</title></track>\n"
                            " </trackList>\n"
                            "</playlist>\n";
    const QList<PlaylistItem> expected{local("sub dir/b c.mp3", "Rock & Roll 日", "A <B>"), local("a.mp3"),
                                       {"https://example.com/s.mp3?x=1&y=2", {}, {}},
                                       local("sub dir/b c.mp3", "Spaces")};
    EXPECT_EQ(read(file, PlaylistFormat::Xspf), expected);

    // A file cut off in its third track keeps the two before it.
    const QByteArray cut = file.left(file.indexOf("<track><title>No"));
    // The cut falls just before the third track, and an unfinished track is added; parsing must
    // keep the first two items and stop there.
    EXPECT_EQ(read(cut + "<track><location>a.mp", PlaylistFormat::Xspf), expected.first(2));
}

// Each entity refers to the previous one ten times: a is 10 characters, b is 100, and so on, so j
// would be 10^10 characters long.
TEST_F(PlaylistFolder, XspfEntitiesCannotBlowUp)
{
    QByteArray file = "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c)
        file += QByteArray("<!ENTITY ") + c + " \"" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    file += "]><playlist><trackList><track><location>a.mp3</location><title>&j;</title></track>"
            "</trackList></playlist>";
    // Ten to the tenth characters are refused, not made.
    for (const PlaylistItem &item : read(file, PlaylistFormat::Xspf))
        EXPECT_LT(item.title.size(), 1'000'000);
}

TEST_F(PlaylistFolder, EveryFormatReadsBackWhatItWrote)
{
    const QList<PlaylistItem> items{
        local("日本語.mp3", "夜明けの歌", "山田花子"),
        local("sub dir/b c.mp3", "Title alone"),
        {"http://example.com/a.mp3?x=1&y=2", "Rock & Roll <live>", "A \"B\""},
        local("not there yet.mp3", "Later"),
    };
    for (const PlaylistFormat format :
         {PlaylistFormat::M3u, PlaylistFormat::M3u8, PlaylistFormat::Pls, PlaylistFormat::Xspf}) {
        // Labels each failure with the format's number.
        SCOPED_TRACE(int(format));
        // A file that does not exist yet, along with quotes, ampersands and angle brackets, must
        // survive a write and a read.
        EXPECT_EQ(read(writePlaylist(items, format), format), items);

        // A line break can neither add an entry nor cut one in two.
        QList<PlaylistItem> odd{{m_dir + "a.mp3\nhttp://injected.example/", "x", "y"},
                                local("a.mp3", "Two\r\nlines", "Art\nist")};
        // A location containing a line break drops the whole item, and each CR or LF in a title or
        // artist becomes one space.
        EXPECT_EQ(read(writePlaylist(odd, format), format),
                  QList<PlaylistItem>{local("a.mp3", "Two  lines", "Art ist")});
    }
}

TEST(PlaylistFormats, AreKnownByTheirExtensionInAnyCase)
{
    EXPECT_EQ(playlistFormatOf("/x/list.M3U"), PlaylistFormat::M3u);
    EXPECT_EQ(playlistFormatOf("list.m3u8"), PlaylistFormat::M3u8);
    EXPECT_EQ(playlistFormatOf("list.Pls"), PlaylistFormat::Pls);
    EXPECT_EQ(playlistFormatOf("list.xspf"), PlaylistFormat::Xspf);
    // ".pl" is not one of these formats, and a bare "m3u" has no extension.
    EXPECT_EQ(playlistFormatOf("list.pl"), std::nullopt);
    EXPECT_EQ(playlistFormatOf("m3u"), std::nullopt);
}

} // namespace
