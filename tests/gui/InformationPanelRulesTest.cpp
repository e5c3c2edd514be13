#include "AddressSubstitution.h"
#include "CutOneAtATime.h"
#include "InformationPanelRules.h"
#include "QtPrinters.h"
#include "TextFit.h"

#include <gtest/gtest.h>
#include <random>

using namespace kalvuno;
using namespace Qt::StringLiterals;

namespace {

TEST(RankChart, ReadsUpToFiveValues)
{
    struct Case
    {
        const char *text;
        int count;
        const char *labels; // joined by spaces
        int max;
        bool drawn;
    } cases[] = {
        {"01FF0A", 3, "1 - 10", 10, true},
        {"FFFFFFFFFF", 5, "- - - - -", 10, false},
        {"0000", 2, "- -", 10, false},
        {"", 0, "", 10, false},
        {"C801", 2, "200 1", 200, true},
        {"0102030405", 5, "1 2 3 4 5", 10, true},
        {"010203040506", 5, "1 2 3 4 5", 10, true}, // a sixth value is never read
        {"0G02", 2, "- 2", 10, true},              // digits that do not read are no rank
        {"0a0", 2, "10 -", 10, true},              // lower case; a lone last digit "0"
        {"050", 2, "5 -", 10, true},
        {"0507", 2, "5 7", 10, true},
        {"1E", 1, "30", 30, true},
        {"FE", 1, "254", 254, true},
        {"０１", 1, "-", 10, false}, // full-width digits are not hexadecimal
    };
    for (const Case &c : cases) {
        const RankChart chart = RankChart::read(QString::fromUtf8(c.text));
        QStringList labels;
        for (int k = 0; k < chart.count; ++k)
            labels.append(chart.label(k));
        EXPECT_EQ(chart.count, c.count) << c.text;
        EXPECT_EQ(labels.join(u' '), QString::fromLatin1(c.labels)) << c.text;
        EXPECT_EQ(chart.max, c.max) << c.text;
        EXPECT_EQ(chart.drawn(), c.drawn) << c.text;
    }
}

TEST(RankChart, Geometry)
{
    // 01FF0A: the first value on the right, no line to or from the missing one.
    const RankChart gap = RankChart::read(u"01FF0A");
    EXPECT_EQ(RankChart::x(0), 156);
    EXPECT_EQ(RankChart::x(2), 108);
    EXPECT_EQ(RankChart::x(4), 60);
    EXPECT_EQ(gap.y(1), 140); // 33 / 10 = 3
    EXPECT_EQ(gap.y(10), 170);
    EXPECT_FALSE(gap.lineTo(0));
    EXPECT_FALSE(gap.lineTo(1));
    EXPECT_FALSE(gap.lineTo(2));

    // A rank of 200 scales the chart: 200 at the bottom (170), 1 at the top (137).
    const RankChart wide = RankChart::read(u"C801");
    EXPECT_EQ(wide.y(200), 170);
    EXPECT_EQ(wide.y(1), 137);
    EXPECT_EQ(wide.y(7), 138); // 231 / 200, integer
    EXPECT_TRUE(wide.lineTo(1));

    // Older values darker: the newest line and dot are the brightest.
    EXPECT_FLOAT_EQ(RankChart::dotFactor(0), 1.3f);
    EXPECT_FLOAT_EQ(RankChart::lineFactor(0), float(1.3 - 0.5 / 6.5));
    EXPECT_GT(RankChart::dotFactor(1), RankChart::dotFactor(4));
}

TEST(TextFit, WholeCharactersComeOff)
{
    // Ten pixels for an ASCII character, twenty for any other.
    const auto width = [](const QString &s) {
        int w = 0;
        for (const char32_t c : s.toUcs4())
            w += c < 0x80 ? 10 : 20;
        return w;
    };
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"abcdefghijk", "abcdefghijk"},          // 110: fits
        {"abcdefghijkl", "abcdefghijk..."},      // 120: one comes off
        {"あいうえおかき", "あいうえお..."},      // 140, 120, then 100
        {"aあいうえおか", "aあいうえお..."},
        {"𠮷𠮷𠮷𠮷𠮷𠮷", "𠮷𠮷𠮷𠮷𠮷..."},        // a surrogate pair is one character
        {"e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301..."}, // a letter keeps its accent
    };
    for (const auto &[text, fitted] : cases) {
        const QString out = fitWithEllipsis(QString::fromUtf8(text), kValueTextWidth, width);
        EXPECT_EQ(out, QString::fromUtf8(fitted)) << text;
    }
}

// Pixel widths of a made-up face: marks, joiners and the zero-width space
// take no room, so characters of very different widths meet in one text.
int madeUpWidth(char32_t c)
{
    if ((c >= 0x300 && c < 0x370) || c == 0x3099 || c == 0x200B || c == 0x200D || c == 0xFE0F)
        return 0;
    if (c < 0x80)
        return c == 'W' ? 11 : 6;
    if (c >= 0x1F000)
        return 16;
    return c >= 0x3000 ? 12 : 9;
}

int madeUpWidth(const QString &s)
{
    int w = 0;
    for (const char32_t c : s.toUcs4())
        w += madeUpWidth(c);
    return w;
}

// The same face with pairs of ASCII letters set a pixel or two closer.
int kernedWidth(const QString &s)
{
    int w = madeUpWidth(s);
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i - 1].isLetter() && s[i].isLetter() && s[i - 1].unicode() < 0x80 && s[i].unicode() < 0x80)
            w -= (s[i - 1].unicode() + s[i].unicode()) % 3;
    return w;
}

// The same face with a lam and an alef joined into one glyph narrower than
// the lam alone: a beginning can be narrower than a shorter one.
int joinedWidth(const QString &s) { return madeUpWidth(s) - 14 * int(s.count(u"لا"_s)); }

// Pieces that join into one character with their neighbours too: marks,
// surrogate pairs, a family joined by zero-width joiners, flags, Devanagari
// syllables and Thai.
const QStringList kPieces = {
    u"a"_s, u"W"_s, u" "_s, u"あ"_s, u"漢"_s, u"𠮷"_s, u"e\u0301"_s, u"\u0323\u0301"_s, u"か\u3099"_s,
    u"👨\u200D👩\u200D👧"_s, u"🇯"_s, u"🇵"_s, u"\u200B"_s, u"❤\uFE0F"_s, u"\u200D"_s, u"x"_s, u"."_s,
    u"ل"_s, u"ا"_s, u"لا"_s, u"क्ष"_s, u"ि"_s, u"สวัสดี"_s, u"1"_s,
};
// Characters of no script, which take that of the first letter after them.
const QStringList kNoScript = {u"1"_s, u" "_s, u"."_s, u"👨\u200D👩\u200D👧"_s, u"🇯"_s, u"❤\uFE0F"_s};

const std::pair<const char *, std::function<int(const QString &)>> kFaces[] = {
    {"plain", [](const QString &s) { return madeUpWidth(s); }},
    {"kerned", kernedWidth},
    {"joined", joinedWidth},
};

QString randomText(std::mt19937 &random, const QStringList &pieces, int maxPieces)
{
    QString text;
    const int length = int(random() % uint32_t(maxPieces + 1));
    for (int i = 0; i < length; ++i)
        text += pieces[qsizetype(random() % pieces.size())];
    return text;
}

TEST(TextFit, CutsWhereRemovingOneCharacterAtATimeCuts)
{
    const int widths[] = {0, 1, 5, 6, 7, 50, 111, 112, 113, 200, 1000};
    std::mt19937 random(20261213);
    for (int n = 0; n < 400; ++n) {
        const QString text = randomText(random, kPieces, 60);
        for (const auto &[face, width] : kFaces) {
            std::vector<int> maxWidths(std::begin(widths), std::end(widths));
            for (int i = 0; i < 8; ++i) // anywhere in the text
                maxWidths.push_back(int(random() % uint32_t(width(text) + 1)));
            for (const int maxWidth : maxWidths)
                ASSERT_EQ(fitWithEllipsis(text, maxWidth, width), cutOneAtATime(text, maxWidth, width))
                    << face << " " << maxWidth << " " << text.toStdString();
        }
    }
}

TEST(TextFit, CutsAsBeforeFarIntoALongText)
{
    // Texts of up to some 2,000 code units, cut near their end; some start
    // with a long run of characters of no script, which Qt's finder divides
    // differently when Devanagari or Thai follows, so some are cut inside it.
    std::mt19937 random(1312);
    const QStringList scripts = {u"क्ष"_s, u"สวัสดี"_s, u"a"_s};
    for (int n = 0; n < 180; ++n) {
        const QString run = randomText(random, kNoScript, n % 3 ? 300 : 0);
        const QString text =
            n % 3 == 2 ? run + scripts[(n / 3) % scripts.size()] : run + randomText(random, kPieces, 500);
        for (const auto &[face, width] : kFaces) {
            const int whole = width(text);
            for (int i = 0; i < 4; ++i) {
                const int maxWidth = n % 3 == 2 ? int(random() % uint32_t(whole + 1))
                                                : std::max(0, whole - int(random() % 120));
                ASSERT_EQ(fitWithEllipsis(text, maxWidth, width), cutOneAtATime(text, maxWidth, width))
                    << face << " " << maxWidth << " " << text.toStdString();
            }
        }
    }
}

TEST(TextFit, NeverHalfASurrogatePair)
{
    // After a Devanagari letter, Qt's finder puts a character boundary
    // between the halves of each emoji; a lone half measures 12 here, so
    // that boundary would fit.
    const QString family = u"👨\u200D👩\u200D👧"_s;
    const QString text = u"क"_s + family + family + family;
    const auto width = [](const QString &s) { return madeUpWidth(s); };
    EXPECT_EQ(fitWithEllipsis(text, 118, width), u"क"_s + family + family + u"..."_s);
}

TEST(TextFit, MeasuresOnlyAroundTheCut)
{
    // A page link with a long query, and one entry of a list of such titles.
    const std::pair<QString, QString> texts[] = {
        {u"long.mp3?t="_s, u"a"_s},
        {u"夜の歌"_s, u"𠮷e\u0301あ"_s},
    };
    for (const auto &[head, filler] : texts) {
        QString text = head;
        while (text.size() < 100000)
            text += filler;
        qsizetype calls = 0, longest = 0;
        const auto counted = [&](const QString &s) {
            ++calls;
            longest = std::max(longest, s.size());
            return madeUpWidth(s);
        };
        const QString out = fitWithEllipsis(text, kValueTextWidth, counted);
        // What fits is decided long before the text's end.
        EXPECT_EQ(out, cutOneAtATime(text.left(400), kValueTextWidth, [](const QString &s) { return madeUpWidth(s); }))
            << head.toStdString();
        // A few dozen beginnings, none more than a few times what fits.
        EXPECT_LE(calls, 64) << head.toStdString();
        EXPECT_LE(longest, 400) << head.toStdString();
    }
}

EntryInfo entry(const QString &home, const QString &count = QStringLiteral("3"))
{
    return {QStringLiteral("山田花子"), QStringLiteral("夜の歌"), QStringLiteral("ポップス"), count, home,
            QStringLiteral("01")};
}

TEST(InformationPanelRules, HomeIsThereFromElevenBytes)
{
    const std::pair<const char *, bool> cases[] = {
        {"", false},
        {"http://a.b", false},  // 10 bytes
        {"http://a.bc", true},  // 11
        {"あいうえお", false},  // 10 bytes in the interface's code page
        {"あいうえおか", true}, // 12 bytes, 6 characters
    };
    for (const auto &[home, enabled] : cases) {
        InformationPanelRules rules;
        rules.setTexts(entry(QString::fromUtf8(home)));
        EXPECT_EQ(rules.homeEnabled(), enabled) << home;
        EXPECT_EQ(rules.homeIcon(), enabled ? 7 : 3) << home;
        rules.mouseMove(kHomeCentreX, kHomeCentreY);
        EXPECT_EQ(rules.homeIcon(), enabled ? 11 : 3) << home;
        // A press on a disabled button does nothing.
        EXPECT_EQ(rules.mouseDown(true, kHomeCentreX, kHomeCentreY), enabled) << home;
        EXPECT_EQ(rules.mode(), enabled ? InformationPanelRules::HomeHeld : InformationPanelRules::Idle) << home;
    }
}

TEST(InformationPanelRules, Texts)
{
    InformationPanelRules rules;
    rules.setTexts(entry(QString(), QStringLiteral("0")));
    EXPECT_EQ(rules.value(0), u"山田花子");
    EXPECT_EQ(rules.value(1), u"夜の歌");
    EXPECT_EQ(rules.value(2), u"ポップス");
    EXPECT_EQ(rules.value(3), u"--");
    rules.setTexts(entry(QString(), QStringLiteral("10")));
    EXPECT_EQ(rules.value(3), u"10");
    EXPECT_TRUE(rules.rankChart().drawn());
}

TEST(InformationPanelRules, HintOnEnteringAndLeavingHome)
{
    const QString own = QString::fromUtf16(kInformationHint);
    const QString home = QString::fromUtf16(kHomeHint);
    InformationPanelRules rules;
    rules.setTexts(entry(QStringLiteral("http://example.jp/yamada")));
    EXPECT_EQ(rules.hint(), own);

    struct Move
    {
        int x, y;
        bool repaint;
        QString hint;
    } moves[] = {
        {10, 10, false, own},
        {kHomeCentreX + 11, kHomeCentreY, true, home + QStringLiteral("\rhttp://example.jp/yamada")}, // 11 < 12
        {kHomeCentreX, kHomeCentreY, false, home + QStringLiteral("\rhttp://example.jp/yamada")},
        {kHomeCentreX + 12, kHomeCentreY, true, own}, // on the circle is outside
    };
    for (const Move &m : moves) {
        EXPECT_EQ(rules.mouseMove(m.x, m.y), m.repaint) << m.x << "," << m.y;
        EXPECT_EQ(rules.hint(), m.hint) << m.x << "," << m.y;
    }

    // Without an address the hint has no second line; a new entry's address
    // replaces the old one in a hint that is showing.
    rules.setTexts(entry(QString()));
    rules.mouseMove(kHomeCentreX, kHomeCentreY);
    EXPECT_EQ(rules.hint(), home);
    rules.setTexts(entry(QStringLiteral("http://example.jp/kitano")));
    EXPECT_EQ(rules.hint(), home + QStringLiteral("\rhttp://example.jp/kitano"));
}

struct Substitution
{
    Substitution(const QString &domain, const QString &address) { setAddressSubstitution({domain, address}); }
    ~Substitution() { setAddressSubstitution({}); }
};

TEST(InformationPanelRules, ReleaseOnHomeGoesThere)
{
    const Substitution substitution(QStringLiteral("kalvuno.example"), QStringLiteral("192.168.0.9"));
    const QString far = QStringLiteral("http://example.jp/") + QString(1500, u'x');
    struct Case
    {
        const char *name;
        QString home;
        int releaseX;
        bool rightRelease;
        bool lost;
        QString navigated;
    } cases[] = {
        {"inside", QStringLiteral("http://example.jp/a"), kHomeCentreX, false, false,
         QStringLiteral("http://example.jp/a")},
        {"substituted", QStringLiteral("http://www.kalvuno.example/artist"), kHomeCentreX, false, false,
         QStringLiteral("http://192.168.0.9/artist")},
        {"at most 1000 characters", far, kHomeCentreX, false, false, far.left(1000)},
        {"released outside", QStringLiteral("http://example.jp/a"), 0, false, false, QString()},
        {"release lost", QStringLiteral("http://example.jp/a"), kHomeCentreX, false, true, QString()},
    };
    for (const Case &c : cases) {
        InformationPanelRules rules;
        rules.setTexts(entry(c.home));
        ASSERT_TRUE(rules.mouseDown(true, kHomeCentreX, kHomeCentreY)) << c.name;
        EXPECT_TRUE(rules.pressed()) << c.name;
        QString navigateTo = QStringLiteral("stale");
        EXPECT_FALSE(rules.mouseUp(false, c.releaseX, kHomeCentreY, navigateTo)) << c.name; // the right button
        EXPECT_EQ(rules.mode(), InformationPanelRules::HomeHeld) << c.name;
        if (c.lost) {
            EXPECT_TRUE(rules.releaseLost()) << c.name;
            EXPECT_FALSE(rules.mouseUp(true, c.releaseX, kHomeCentreY, navigateTo)) << c.name;
        } else {
            EXPECT_TRUE(rules.mouseUp(true, c.releaseX, kHomeCentreY, navigateTo)) << c.name;
        }
        EXPECT_EQ(navigateTo, c.navigated) << c.name;
        EXPECT_EQ(rules.mode(), InformationPanelRules::Idle) << c.name;
        EXPECT_FALSE(rules.pressed()) << c.name;
    }
}

TEST(InformationPanelRules, PressedFollowsThePointerWhileHeld)
{
    InformationPanelRules rules;
    rules.setTexts(entry(QStringLiteral("http://example.jp/a")));
    rules.mouseDown(true, kHomeCentreX, kHomeCentreY);
    EXPECT_TRUE(rules.mouseMove(0, 0));
    EXPECT_FALSE(rules.pressed());
    EXPECT_TRUE(rules.hover()); // the held button keeps its highlight
    EXPECT_TRUE(rules.mouseMove(kHomeCentreX, kHomeCentreY));
    EXPECT_TRUE(rules.pressed());
    EXPECT_EQ(rules.click(), QString()); // nothing while the mouse holds it
    QString navigateTo;
    rules.mouseUp(true, 0, 0, navigateTo);
    EXPECT_FALSE(rules.hover());
    EXPECT_EQ(rules.click(), u"http://example.jp/a");
}

} // namespace
