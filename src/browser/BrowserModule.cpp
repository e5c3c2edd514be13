/*
 * Finds libkalvuno_browser.so in a list of folders, loads it with QLibrary and checks the entry
 * its exported function returns. load() runs find() only on the first call and logs the outcome;
 * later calls return the same entry or null. loadPrepared() adds a single prepareWebEngine() call
 * on top of that. On failure find() leaves the reason in m_error; on success it leaves the file's
 * path in m_path.
 */
#include "BrowserModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Without an application object, the folder comes from the Linux /proc/self/exe link that points
// to the running executable.
QString programFolder()
{
    // Asked before the application object exists, when the module must be
    // loaded.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

BrowserModule::BrowserModule(QStringList folders)
    : m_folders(std::move(folders))
{
}

BrowserModule &BrowserModule::shared()
{
    // Function-local static, built with the default folders on the first call to shared().
    static BrowserModule module(defaultFolders());
    return module;
}

QStringList BrowserModule::defaultFolders()
{
    const QString program = programFolder();
    // The macro is a string literal joined to "/" at compile time; cleanPath resolves any ".."
    // against the program folder.
    return { program, QDir::cleanPath(program + QStringLiteral("/" KALVUNO_MODULE_FROM_PROGRAM)) };
}

QString BrowserModule::fileName()
{
    return QStringLiteral("libkalvuno_browser.so");
}

const BrowserModuleEntry *BrowserModule::load()
{
    if (m_tried)
        return m_entry;
    m_tried = true;
    m_entry = find();
    if (m_entry)
        qInfo("kalvuno: browser module from %s", qPrintable(m_path));
    else
        qInfo("kalvuno: no browser module: %s", qPrintable(m_error));
    return m_entry;
}

const BrowserModuleEntry *BrowserModule::loadPrepared()
{
    const BrowserModuleEntry *entry = load();
    if (entry && !m_prepared) {
        m_prepared = true;
        // prepareWebEngine()'s OpenGL answer is not used here; m_prepared keeps it from running
        // twice.
        entry->prepareWebEngine();
    }
    return entry;
}

const BrowserModuleEntry *BrowserModule::find()
{
    QString candidate;
    // The first folder that holds the file wins, so a copy beside the executable is preferred over
    // the installed one.
    for (const QString &folder : std::as_const(m_folders)) {
        if (QFileInfo::exists(QDir(folder).filePath(fileName()))) {
            candidate = QDir(folder).filePath(fileName());
            break;
        }
    }
    if (candidate.isEmpty()) {
        m_error = QStringLiteral("%1 not found in %2").arg(fileName(), m_folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    QLibrary library(candidate);
    // The web engine cannot be unloaded safely once it has run.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        m_error = library.errorString();
        return nullptr;
    }
    // resolve() gives null for a missing symbol, which the check below reports as the same "has
    // no" error.
    const auto function = reinterpret_cast<BrowserModuleFunction>(library.resolve(kBrowserModuleFunction));
    const BrowserModuleEntry *entry = function ? function() : nullptr;
    if (!entry) {
        m_error = QStringLiteral("%1 has no %2()").arg(candidate, QLatin1String(kBrowserModuleFunction));
        return nullptr;
    }
    // An entry missing either function pointer is refused as well, with the version message.
    if (entry->version != kBrowserModuleVersion || !entry->prepareWebEngine || !entry->createPane) {
        m_error = QStringLiteral("%1 is version %2, the program needs %3")
                      .arg(candidate)
                      .arg(entry->version)
                      .arg(kBrowserModuleVersion);
        return nullptr;
    }
    m_path = candidate;
    return entry;
}
