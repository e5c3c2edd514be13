/*
 * Pure rules for the embedded browser: which links are media the program takes over, which typed
 * or stored addresses may be loaded, how two locations compare, and how a navigation or pop-up
 * request is classed. NavigationOrigin keeps, for the main frame and for subframes separately,
 * whether the last non-redirect navigation came from the user, so that a redirect inherits that
 * answer. NotFoundWatch is armed when a navigation starts and answers once, at the end of the load
 * it watches, whether the not-found page replaces it.
 */
#include "BrowserRules.h"

namespace kalvuno {

QString linkExtension(QStringView url)
{
    qsizetype at = -1;
    for (qsizetype i = url.size() - 1; i >= 0; --i) {
        const QChar c = url[i];
        if (c == u'.' || c == u'\\' || c == u':') {
            at = i;
            break;
        }
    }
    if (at < 0 || url[at] != u'.')
        return QString();
    return url.sliced(at).toString().toLower();
}

bool isMediaLink(QStringView url)
{
    const QString ext = linkExtension(url);
    // This is a substring test, so query text after the extension still matches: ".mp3?x=1"
    // counts.
    for (const char16_t *kind : { u".mp3", u".wav", u".mpg", u".mid" }) {
        if (ext.contains(QStringView(kind)))
            return true;
    }
    return false;
}

QString mediaLinkTitle(const QString &url)
{
    const qsizetype slash = url.lastIndexOf(u'/');
    return slash < 0 ? url : url.mid(slash + 1);
}

QUrl webAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QUrl();
    return url;
}

namespace {

    QUrl normalised(const QUrl &url)
    {
        QUrl n = url.adjusted(QUrl::NormalizePathSegments);
        if (n.path().isEmpty() && !n.host().isEmpty())
            n.setPath(QStringLiteral("/"));
        return n;
    }

} // namespace

bool isSameLocation(const QUrl &a, const QUrl &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return normalised(a).toString(QUrl::FullyEncoded) == normalised(b).toString(QUrl::FullyEncoded);
}

QString addressBoxText(const QUrl &location)
{
    const QString text = location.toString();
    return text.contains(QStringLiteral("file://"), Qt::CaseInsensitive) ? QString() : text;
}

bool NavigationOrigin::userStarted(NavigationKind kind, bool mainFrame)
{
    // A frame's own loads (its src, a script's reload of it) come as Other,
    // a link followed in it as LinkClicked, as in the main frame.
    bool &last = m_lastByUser[mainFrame ? 0 : 1];
    switch (kind) {
    // A redirect neither reads a new value into nor changes the slot: it answers with whatever the
    // navigation it follows was.
    case NavigationKind::Redirect:
        return last;
    case NavigationKind::Other:
        last = false;
        return false;
    default:
        last = true;
        return true;
    }
}

NewWindowAction newWindowAction(const QUrl &url, bool userInitiated)
{
    if (!userInitiated)
        return NewWindowAction::Refuse;
    if (isMediaLink(url.toString()))
        return NewWindowAction::AddMediaLink;
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https"))
        return NewWindowAction::OpenElsewhere;
    return NewWindowAction::Refuse;
}

} // namespace kalvuno

namespace kalvuno {

void NotFoundWatch::arm(const QUrl &target, const QUrl &leaving)
{
    m_armed = true;
    m_target = target;
    m_leaving = leaving;
}

bool NotFoundWatch::loadEnded(const QUrl &url, bool ok, const QUrl &notFoundPage)
{
    // The end of the page being left is skipped unless it is also the target; that end arrives
    // after stop() and would otherwise use up the watch.
    if (!m_armed || (isSameLocation(url, m_leaving) && !isSameLocation(url, m_target)))
        return false;
    m_armed = false;
    return !ok && !isSameLocation(m_target, notFoundPage);
}

} // namespace kalvuno
