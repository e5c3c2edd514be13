/*
 * Picks the interface language from the locale environment variables and installs translators for
 * Qt's standard texts and for the program's own texts. interfaceLanguage reduces any locale to
 * "en" or "ja", and each installer then skips the language it has no file for. Every translator is
 * parented to the application, so it lives as long as the application does.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kalvuno {

namespace {

// "en" of "en_GB.UTF-8" or "en@quot".
QString languageOf(const QString &locale)
{
    // Only letters count, so the scan stops at the first "_", "." or "@"; an empty locale gives
    // "".
    qsizetype end = 0;
    while (end < locale.size() && locale[end].isLetter())
        ++end;
    return locale.first(end).toLower();
}

// Loads the .qm file and installs it for the application's lifetime.
bool installTranslator(QCoreApplication &app, const QString &file, const QString &folder = QString())
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

QString interfaceLanguage(const QProcessEnvironment &environment)
{
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QString::fromLatin1(name));
        if (!locale.isEmpty())
            break;
    }
    // For example, LANG=C with LANGUAGE=en keeps "C" and gives "ja", while LANG=de_DE with
    // LANGUAGE=en:de takes "en".
    const bool plainC = locale.isEmpty() || locale == u"C" || locale == u"POSIX" || locale.startsWith(u"C.");
    const QString preferred = environment.value(QStringLiteral("LANGUAGE")).section(u':', 0, 0);
    if (!plainC && !preferred.isEmpty())
        locale = preferred;
    return languageOf(locale) == u"en" ? QStringLiteral("en") : QStringLiteral("ja");
}

bool installQtTranslations(QCoreApplication &app, const QString &language)
{
    if (language == u"en")
        return true;
    // For "ja" this loads "qt_ja" from Qt's translations folder.
    return installTranslator(app, QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool installProgramTranslation(QCoreApplication &app, const QString &language)
{
    if (language == u"ja")
        return true;
    return installTranslator(app, QStringLiteral(":/i18n/kalvuno_") + language);
}

} // namespace kalvuno
