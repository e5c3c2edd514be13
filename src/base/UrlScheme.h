#pragma once

#include <QString>
#include <QStringView>

namespace kalvuno {

// The scheme a location starts with (RFC 3986: a letter, then letters,
// digits, "+", "-" or ".", then ":"), lower case; empty when it has none. A
// Windows drive ("C:\...") reads as the one-letter scheme it looks like.
inline QString urlSchemeOf(QStringView location)
{
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const qsizetype colon = location.indexOf(u':');
    if (colon < 1 || !isLetter(location[0]))
        return QString();
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = location[i];
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return QString();
    }
    return location.first(colon).toString().toLower();
}

} // namespace kalvuno
