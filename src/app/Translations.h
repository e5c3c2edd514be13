#pragma once

#include <QProcessEnvironment>
#include <QString>

class QCoreApplication;

namespace kalvuno {

// The language the interface speaks: "en" when the user's locale asks for
// English, "ja" in every other locale (C included). The locale is read as
// gettext reads it: LC_ALL, else LC_MESSAGES, else LANG; unless that is C,
// LANGUAGE's first choice comes before it.
QString interfaceLanguage(const QProcessEnvironment &environment);

// Loads Qt's own translations for the language, so that the standard dialogs
// and the menus of text boxes speak it too. English needs none. False when
// the language's translations are not installed.
bool installQtTranslations(QCoreApplication &app, const QString &language);

// Loads the program's own translation for the language, embedded in the
// program. Japanese needs none: it is the language the texts are written in.
// False when the program has no translation into the language.
bool installProgramTranslation(QCoreApplication &app, const QString &language);

} // namespace kalvuno
