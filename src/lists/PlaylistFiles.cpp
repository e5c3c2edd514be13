#include "PlaylistFiles.h"

#include "TextCodec.h"
#include "UrlScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <map>
#include <sys/stat.h>

namespace kalvuno {

namespace {

bool hasControlCharacter(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Control characters (line breaks among them) would end a line of M3U or PLS
// and are not allowed in XML: a display text keeps spaces in their place.
QString withoutControlCharacters(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

// A local path is a location unless something that is not a regular file
// lies there (a link is what it points to): a device or a FIFO would feed
// the player without end. A file that is not there yet may come (a drive not
// mounted now); the player says so when it is played.
std::optional<QString> localLocation(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    if (::stat(QFile::encodeName(clean).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::nullopt;
    return clean;
}

std::optional<QString> fileUrlLocation(const QUrl &url)
{
    if (!url.isValid() || (!url.host().isEmpty() && url.host().compare(u"localhost", Qt::CaseInsensitive) != 0))
        return std::nullopt;
    return localLocation(url.path(QUrl::FullyDecoded));
}

// An address as written when it is a valid one; one with what addresses may
// not hold (a space, say, as hand-made lists have) with that encoded.
std::optional<QString> webLocation(const QString &text)
{
    if (const QUrl strict(text, QUrl::StrictMode); strict.isValid() && !strict.host().isEmpty())
        return text;
    const QUrl tolerant(text, QUrl::TolerantMode);
    if (!tolerant.isValid() || tolerant.host().isEmpty())
        return std::nullopt;
    return tolerant.toString(QUrl::FullyEncoded);
}

// A location as M3U and PLS write it: a path (relative to the playlist's
// folder, with Windows separators where it has no others) or a URL. A
// Windows drive reads as a one-letter scheme, and is refused with the others.
std::optional<QString> pathOrUrl(const QString &written, const QString &folder)
{
    const QString text = written.trimmed();
    if (text.isEmpty() || hasControlCharacter(text))
        return std::nullopt;
    const QString scheme = urlSchemeOf(text);
    if (scheme == u"http" || scheme == u"https")
        return webLocation(text);
    if (scheme == u"file")
        return fileUrlLocation(QUrl(text, QUrl::TolerantMode));
    if (!scheme.isEmpty())
        return std::nullopt;
    QString path = text;
    if (path.contains(u'\\') && !path.contains(u'/'))
        path.replace(u'\\', u'/');
    return localLocation(QDir(folder).absoluteFilePath(path));
}

// A location as XSPF writes it: a URI, relative ones taken from the folder.
std::optional<QString> uriLocation(const QString &written, const QString &folder)
{
    const QString text = written.trimmed();
    if (text.isEmpty() || hasControlCharacter(text))
        return std::nullopt;
    const QString scheme = urlSchemeOf(text);
    if (scheme == u"http" || scheme == u"https")
        return webLocation(text);
    if (!scheme.isEmpty() && scheme != u"file")
        return std::nullopt;
    const QUrl base = QUrl::fromLocalFile(QDir(folder).absolutePath() + u'/');
    return fileUrlLocation(base.resolved(QUrl(text, QUrl::TolerantMode)));
}

// "Artist - Title", or a title alone.
void takeDisplayText(QStringView display, PlaylistItem &item)
{
    const qsizetype dash = display.indexOf(u" - ");
    if (dash > 0) {
        item.artist = display.first(dash).trimmed().toString();
        item.title = display.sliced(dash + 3).trimmed().toString();
    } else {
        item.artist.clear();
        item.title = display.trimmed().toString();
    }
}

QString displayText(const PlaylistItem &item)
{
    const QString text = item.artist.isEmpty() ? item.title : item.artist + QStringLiteral(" - ") + item.title;
    return withoutControlCharacters(text);
}

// UTF-8 where the bytes are valid UTF-8; the CP932 of older Japanese files
// otherwise. A byte-order mark is not text.
QString decodedText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = decodeCp932(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// After "#EXTINF:": the length and attributes (whose quoted values may hold
// commas), then a comma and the display text.
QStringView extinfDisplay(QStringView rest)
{
    bool quoted = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'"')
            quoted = !quoted;
        else if (rest[i] == u',' && !quoted)
            return rest.sliced(i + 1);
    }
    return {};
}

QList<PlaylistItem> readM3u(const QString &text, const QString &folder)
{
    QList<PlaylistItem> items;
    PlaylistItem pending;
    for (QStringView line : splitLines(text)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            if (line.startsWith(u"#EXTINF:", Qt::CaseInsensitive))
                takeDisplayText(extinfDisplay(line.sliced(8)), pending);
            continue;
        }
        if (const auto location = pathOrUrl(line.toString(), folder)) {
            pending.location = *location;
            items.append(pending);
        }
        pending = PlaylistItem();
    }
    return items;
}

// "File12" of "File" is 12; 0 for anything else.
int numberAfter(QStringView key, QStringView name)
{
    if (key.size() <= name.size() || !key.startsWith(name, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = key.sliced(name.size()).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QList<PlaylistItem> readPls(const QString &text, const QString &folder)
{
    // Numbers may have gaps and come in any order; the file's order is theirs.
    std::map<int, std::pair<QString, QString>> entries; // number: file, title
    bool inPlaylist = true;
    for (QStringView line : splitLines(text)) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inPlaylist = line.compare(u"[playlist]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inPlaylist || equals <= 0)
            continue;
        const QStringView key = line.first(equals).trimmed();
        const QString value = line.sliced(equals + 1).trimmed().toString();
        if (const int n = numberAfter(key, u"File"))
            entries[n].first = value;
        else if (const int t = numberAfter(key, u"Title"))
            entries[t].second = value;
    }
    QList<PlaylistItem> items;
    for (const auto &[number, entry] : entries) {
        PlaylistItem item;
        takeDisplayText(entry.second, item);
        if (const auto location = pathOrUrl(entry.first, folder)) {
            item.location = *location;
            items.append(item);
        }
    }
    return items;
}

QList<PlaylistItem> readXspf(QByteArrayView bytes, const QString &folder)
{
    QList<PlaylistItem> items;
    QXmlStreamReader xml(bytes.toByteArray());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"track")
            continue;
        PlaylistItem item;
        while (xml.readNextStartElement()) {
            const QStringView name = xml.name();
            if (name == u"location" && item.location.isEmpty())
                item.location = uriLocation(xml.readElementText(), folder).value_or(QString());
            else if (name == u"title")
                item.title = xml.readElementText().trimmed();
            else if (name == u"creator")
                item.artist = xml.readElementText().trimmed();
            else
                xml.skipCurrentElement();
        }
        if (xml.hasError())
            break;
        if (!item.location.isEmpty())
            items.append(item);
    }
    return items;
}

QByteArray writeM3u(const QList<PlaylistItem> &items)
{
    QString text = QStringLiteral("#EXTM3U\n");
    for (const PlaylistItem &item : items)
        text += QStringLiteral("#EXTINF:-1,") + displayText(item) + u'\n' + item.location + u'\n';
    return text.toUtf8();
}

QByteArray writePls(const QList<PlaylistItem> &items)
{
    QString text = QStringLiteral("[playlist]\n");
    int n = 0;
    for (const PlaylistItem &item : items) {
        ++n;
        text += QStringLiteral("File%1=%2\nTitle%1=%3\nLength%1=-1\n").arg(n).arg(item.location, displayText(item));
    }
    text += QStringLiteral("NumberOfEntries=%1\nVersion=2\n").arg(n);
    return text.toUtf8();
}

QString uriOf(const QString &location)
{
    return urlSchemeOf(location).isEmpty() ? QString::fromUtf8(QUrl::fromLocalFile(location).toEncoded()) : location;
}

QByteArray writeXspf(const QList<PlaylistItem> &items)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://xspf.org/ns/0/"));
    xml.writeStartElement(QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("trackList"));
    for (const PlaylistItem &item : items) {
        xml.writeStartElement(QStringLiteral("track"));
        xml.writeTextElement(QStringLiteral("location"), uriOf(item.location));
        if (!item.title.isEmpty())
            xml.writeTextElement(QStringLiteral("title"), withoutControlCharacters(item.title));
        if (!item.artist.isEmpty())
            xml.writeTextElement(QStringLiteral("creator"), withoutControlCharacters(item.artist));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return bytes;
}

} // namespace

std::optional<PlaylistFormat> playlistFormatOf(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"m3u")
        return PlaylistFormat::M3u;
    if (extension == u"m3u8")
        return PlaylistFormat::M3u8;
    if (extension == u"pls")
        return PlaylistFormat::Pls;
    if (extension == u"xspf")
        return PlaylistFormat::Xspf;
    return std::nullopt;
}

QList<PlaylistItem> readPlaylist(QByteArrayView bytes, PlaylistFormat format, const QString &folder)
{
    switch (format) {
    case PlaylistFormat::M3u:
    case PlaylistFormat::M3u8:
        return readM3u(decodedText(bytes), folder);
    case PlaylistFormat::Pls:
        return readPls(decodedText(bytes), folder);
    case PlaylistFormat::Xspf:
        return readXspf(bytes, folder);
    }
    return {};
}

QByteArray writePlaylist(const QList<PlaylistItem> &items, PlaylistFormat format)
{
    // A location with a line break in it would become two lines of M3U.
    QList<PlaylistItem> written;
    written.reserve(items.size());
    for (const PlaylistItem &item : items) {
        if (!item.location.isEmpty() && !hasControlCharacter(item.location))
            written.append(item);
    }
    switch (format) {
    case PlaylistFormat::M3u:
    case PlaylistFormat::M3u8:
        return writeM3u(written);
    case PlaylistFormat::Pls:
        return writePls(written);
    case PlaylistFormat::Xspf:
        return writeXspf(written);
    }
    return {};
}

} // namespace kalvuno
