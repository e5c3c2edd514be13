#include "TextFit.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace kalvuno {

namespace {

// Where the text's characters end, as Qt's boundary finder sees them in the
// whole text, found only as far as they are asked for: finding them all in a
// long Japanese title takes milliseconds. The finder decides each end by what
// comes before it, with two exceptions: a syllable of some scripts is decided
// up to its end, and characters of no script (digits, emoji) at the start
// take the script of the first letter after them. So a stretch of the text's
// beginning that holds a letter has the same ends as the whole text, but for
// its last few characters.
class CharacterEnds
{
public:
    explicit CharacterEnds(const QString &text) : m_text(text) {}

    // -1 when the text has fewer than k characters.
    qsizetype after(qsizetype k)
    {
        while (qsizetype(m_ends.size()) <= k && !m_complete)
            grow();
        return k < qsizetype(m_ends.size()) ? m_ends[size_t(k)] : -1;
    }
    // Once after() has answered -1.
    qsizetype count() const { return qsizetype(m_ends.size()) - 1; }

private:
    static constexpr qsizetype kFirstStretch = 256;
    static constexpr qsizetype kUnsettled = 64;

    void grow()
    {
        const qsizetype length = m_text.size();
        m_stretch = std::min(length, std::max(kFirstStretch, 2 * m_stretch));
        m_complete = m_stretch == length;
        const qsizetype settled = m_complete ? length : m_stretch - kUnsettled;
        if (!m_complete && !hasLetterBefore(settled))
            return;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(m_text).left(m_stretch));
        finder.setPosition(m_ends.back());
        for (qsizetype end = finder.toNextBoundary(); end > 0 && end <= settled; end = finder.toNextBoundary())
            if (!splitsPair(end))
                m_ends.push_back(end);
    }

    bool hasLetterBefore(qsizetype end)
    {
        for (; !m_hasLetter && m_scanned < end; ++m_scanned) {
            char32_t c = m_text[m_scanned].unicode();
            if (QChar::isHighSurrogate(c) && m_scanned + 1 < m_text.size() && m_text[m_scanned + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(m_text[m_scanned], m_text[m_scanned + 1]);
                ++m_scanned;
            }
            m_hasLetter = QChar::script(c) > QChar::Script_Common;
        }
        return m_hasLetter;
    }

    // The finder offers the middle of a pair after Devanagari or Thai text;
    // half a character is never shown.
    bool splitsPair(qsizetype end) const
    {
        return end < m_text.size() && m_text[end - 1].isHighSurrogate() && m_text[end].isLowSurrogate();
    }

    const QString &m_text;
    std::vector<qsizetype> m_ends{0};
    qsizetype m_stretch = 0;
    qsizetype m_scanned = 0;
    bool m_hasLetter = false;
    bool m_complete = false;
};

} // namespace

QString fitWithEllipsis(const QString &text, int maxWidth, const std::function<int(const QString &)> &width)
{
    // Joining letters can make a beginning a little narrower than a shorter
    // one (an Arabic lam and alef become one ligature), so the longest
    // beginning that fits can lie past one that is too wide. Not by as much
    // as the box's width, though: past a beginning twice as wide as the box,
    // none fits. Such a beginning is found by doubling the beginning and then
    // halving the step back; from there characters come off one at a time as
    // ever, but over only about a box's width of text.
    CharacterEnds ends(text);
    const auto widthOf = [&](qsizetype k) { return width(text.left(ends.after(k))); };
    const qint64 farTooWide = std::max<qint64>(maxWidth, 2 * qint64(maxWidth));
    qsizetype narrow = 0; // the longest beginning seen that is not far too wide
    qsizetype wide = 1;
    for (;;) {
        if (ends.after(wide) < 0) {
            // The whole text is next: it may fit, or be no more than a
            // little too wide, so that only its end comes off.
            wide = ends.count();
            const int whole = width(text);
            if (whole <= maxWidth)
                return text;
            if (whole <= farTooWide)
                narrow = wide - 1;
            break;
        }
        if (widthOf(wide) > farTooWide)
            break;
        narrow = wide;
        wide *= 2;
    }
    while (wide - narrow > 1) {
        const qsizetype middle = narrow + (wide - narrow) / 2;
        (widthOf(middle) > farTooWide ? wide : narrow) = middle;
    }
    qsizetype kept = std::max<qsizetype>(wide - 1, 0);
    while (kept > 0 && widthOf(kept) > maxWidth)
        --kept;
    return text.left(ends.after(kept)) + QStringLiteral("...");
}

} // namespace kalvuno
