#include "MediaLocation.h"

#include "UrlScheme.h"

#include <QFile>
#include <QUrl>
#include <sys/stat.h>

namespace {

bool startsWithScheme(const QString &location, QStringView scheme)
{
    return location.startsWith(scheme, Qt::CaseInsensitive);
}

// stat() follows symbolic links: a link to a regular file is that file. A
// NUL would cut the path short of what was asked for.
bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && !path.contains(QChar(0)) && ::stat(QFile::encodeName(path).constData(), &st) == 0
           && S_ISREG(st.st_mode);
}

// The local path of a file: URL on this machine, or nothing.
QString localPathOfFileUrl(const QString &location)
{
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid() || (!url.host().isEmpty() && url.host().compare(u"localhost", Qt::CaseInsensitive) != 0))
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(u'/') ? path : QString();
}

} // namespace

MediaLocation MediaLocation::of(const QString &location)
{
    MediaLocation m;
    if (startsWithScheme(location, u"http://") || startsWithScheme(location, u"https://")) {
        m.kind = Kind::Web;
        return m;
    }
    const QString path = startsWithScheme(location, u"file:") ? localPathOfFileUrl(location)
                         : !kalvuno::urlSchemeOf(location).isEmpty() ? QString()
                                                               : location;
    if (isRegularFile(path)) {
        m.kind = Kind::LocalFile;
        m.localPath = path;
    }
    return m;
}
