/*
 * Checks how the interface language is chosen from the locale variables. Also checks that Qt's own
 * widgets come out in Japanese once installQtTranslations has loaded Qt's catalogue into the
 * running application.
 */
#include "Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include "QtPrinters.h"
#include <gtest/gtest.h>
#include <memory>

using namespace kalvuno;

namespace {

// Builds an environment holding only the given pairs, so each row sees no variable from the test's
// own environment.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment e;
    for (const auto &[name, value] : values)
        e.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return e;
}

// Every result is Japanese unless the locale in force is English. LC_ALL and LC_MESSAGES each
// override LANG, and LANGUAGE's first entry overrides LANG except under the C locale. Unrecognised
// names such as "english" give Japanese.
TEST(Translations, TheLocaleChoosesEnglishOrJapanese)
{
    const struct
    {
        QProcessEnvironment env;
        const char *language;
    } rows[] = {
        {environment({}), "ja"},
        {environment({{"LANG", "C"}}), "ja"},
        {environment({{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}), "ja"}, // gettext ignores LANGUAGE under C
        {environment({{"LANG", "ja_JP.UTF-8"}}), "ja"},
        {environment({{"LANG", "en_US.UTF-8"}}), "en"},
        {environment({{"LANG", "en"}}), "en"},
        {environment({{"LANG", "de_DE.UTF-8"}}), "ja"},
        {environment({{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_GB:ja"}}), "en"},
        {environment({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja"}}), "ja"},
        {environment({{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}), "en"},
        {environment({{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}), "ja"},
        {environment({{"LANG", "english"}}), "ja"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(interfaceLanguage(row.env), QString::fromLatin1(row.language)) << row.env.toStringList().join(u' ').toStdString();
}

// Qt's own file dialog and a text box's menu, as the program shows them.
TEST(Translations, QtsOwnDialogsSpeakJapanese)
{
    ASSERT_TRUE(installQtTranslations(*qApp, QStringLiteral("ja"))) << "qt6-translations-l10n is needed";
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.show();
    const auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    // The '&' is removed so the check holds wherever the mnemonic marker is placed.
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove(u'&'), u"開く(O)"_qs);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"キャンセル"_qs);
    dialog.reject();

    QLineEdit box;
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList captions;
    for (const QAction *item : menu->actions())
        captions.append(item->text().section(u'\t', 0, 0));
    EXPECT_TRUE(captions.contains(u"貼り付け(&P)"_qs)) << captions.join(u',').toStdString();
}

} // namespace
