// The English interface: the translation embedded in the program, as main()
// installs it, and the .ts it is made from.
#include "MainWindow.h"
#include "SettingsDialog.h"
#include "TempDir.h"
#include "Translations.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include "QtTry.h"
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// The program's English translation for the life of one test.
class EnglishInstalled
{
public:
    // Records the translators already on the application, so that the destructor removes only
    // those that install() adds.
    EnglishInstalled() : m_before(qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {}
    ~EnglishInstalled()
    {
        // Each translator added during the test is removed and deleted, so the next test starts
        // without it.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
            if (!m_before.contains(translator)) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        }
    }
    // The test asserts this result, so a failed install stops it before any window is built.
    bool install() { return installProgramTranslation(*qApp, QStringLiteral("en")); }

private:
    const QList<QTranslator *> m_before;
};

// Texts of the top-level menus in menu bar order, mnemonics included.
QStringList menuTitles(const QMenuBar *bar)
{
    QStringList titles;
    for (const QAction *menu : bar->actions())
        titles.append(menu->text());
    return titles;
}

TEST(EnglishInterface, TheMainWindowSpeaksEnglishWithTheTranslation)
{
    TempDir tmp;
    qputenv("HOME", tmp.dir.path().toUtf8());
    // With HOME and XDG_CONFIG_HOME in the temporary folder and no Kalvuno.ini in the profile, the
    // window treats this as a first run.
    qputenv("XDG_CONFIG_HOME", tmp.path(QStringLiteral("config")).toUtf8());
    EnglishInstalled english;
    ASSERT_TRUE(english.install());

    // A first run shows the settings dialog inside the first show.
    QString setupTitle;
    // The settings dialog is modal and opens inside w.show(), so a timer polling every 20 ms
    // catches it. The timer records the title and rejects the dialog so that show() can return.
    QTimer setupCloser;
    QObject::connect(&setupCloser, &QTimer::timeout, [&setupTitle] {
        if (auto *setup = qobject_cast<TFo_Setup *>(QApplication::activeModalWidget())) {
            setupTitle = setup->windowTitle();
            setup->reject();
        }
    });
    setupCloser.start(20);
    TFo_Kalvuno w(tmp.path(QStringLiteral("profile/")), {});
    w.show();
    // QTRY_COMPARE keeps the event loop running until the timer has caught the dialog.
    QTRY_COMPARE(setupTitle, QStringLiteral("Preferences"));

    EXPECT_EQ(menuTitles(w.menuBar()), (QStringList{"&File", "&View", "&Settings", "&Help"}));
    // Object names of File and Settings menu actions paired with their expected English, where
    // ampersands mark mnemonics.
    const struct
    {
        const char *objectName;
        const char *text;
    } items[] = {
        {"MF_NewSearch", "&New Search..."},
        {"MF_Open", "&Open..."},
        {"MF_SaveAsPlayList", "Save Playlist &As..."},
        {"MF_Config", "&Preferences..."},
        {"MF_Exit", "E&xit"},
    };
    for (const auto &item : items) {
        const auto *action = w.findChild<QAction *>(QString::fromLatin1(item.objectName));
        ASSERT_NE(action, nullptr) << item.objectName;
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text)) << item.objectName;
    }
}

// One <message> of the .ts: its source and its English, with how lupdate
// marked the translation ("unfinished", "vanished", ... or none when done).
struct Message
{
    QString context;
    QString source;
    QString english;
    QString state;
};

QList<Message> readMessages(const QString &path)
{
    QFile file(path);
    // An unopenable file gives an empty list, which the caller's ASSERT_FALSE turns into a
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    // The latest <name> read becomes the context of every message that follows it.
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.append({context, {}, {}, {}});
        } else if (xml.name() == u"source" && !messages.isEmpty()) {
            messages.last().source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == u"translation" && !messages.isEmpty()) {
            // An absent type attribute gives an empty state, which the test reads as finished.
            messages.last().state = xml.attributes().value(QStringLiteral("type")).toString();
            // Plural forms are <numerusform> children: all of them are read.
            messages.last().english = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // A parse error fails the test, but the messages read so far are still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// "%1", "%2", "%n" in a text, each once.
QStringList placeholders(const QString &text)
{
    // Sorting and removing duplicates make order and repeats irrelevant: "%2 of %1 (%1)" gives
    // {"%1", "%2"}, the same as "%1/%2".
    static const QRegularExpression pattern(QStringLiteral("%(\\d+|n)"));
    QStringList found;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(text))
        found.append(m.captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

// A menu's "(&F)" becomes "&File": the English keeps the mnemonic.
bool hasMnemonic(QString text) { return text.remove(QStringLiteral("&&")).contains(u'&'); }

TEST(EnglishInterface, EveryTextOfTheTsIsTranslatedWithItsPlaceholdersAndMnemonics)
{
    const QList<Message> messages = readMessages(QStringLiteral(KALVUNO_ENGLISH_TS));
    ASSERT_FALSE(messages.isEmpty());
    // Every message must be finished, translated with more than blanks, carry the same set of
    // placeholders as its source, and keep a mnemonic when its source has one.
    for (const Message &m : messages) {
        const std::string where = (m.context + QStringLiteral(": ") + m.source).toStdString();
        EXPECT_TRUE(m.state.isEmpty()) << where << " is " << m.state.toStdString();
        EXPECT_FALSE(m.english.trimmed().isEmpty()) << where;
        EXPECT_EQ(placeholders(m.english), placeholders(m.source)) << where;
        // Only a source with a mnemonic requires one. "&&" is a literal ampersand, so "A && B" has
        // no mnemonic and needs none.
        EXPECT_TRUE(hasMnemonic(m.english) || !hasMnemonic(m.source)) << where << " lost its mnemonic";
    }
}

} // namespace
