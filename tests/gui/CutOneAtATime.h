#pragma once

// The cut as first written: whole characters come off the end one at a time,
// the rest measured again after each, until it fits. Its time grows with the
// square of the text's length, but its result is the one the faster cut must
// give, so the tests compare the two. One mend: Qt's finder offers the middle
// of a surrogate pair after Devanagari or Thai text, where it stopped.
#include <QString>
#include <QTextBoundaryFinder>
#include <functional>

inline QString cutOneAtATime(const QString &text, int maxWidth, const std::function<int(const QString &)> &width)
{
    if (width(text) <= maxWidth)
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.toEnd();
    QString kept = text;
    while (!kept.isEmpty() && width(kept) > maxWidth) {
        qsizetype end = characters.toPreviousBoundary();
        while (end > 0 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            end = characters.toPreviousBoundary();
        kept.truncate(end < 0 ? 0 : end);
    }
    return kept + QStringLiteral("...");
}
