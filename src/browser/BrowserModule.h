#pragma once

#include "BrowserPane.h"

#include <QStringList>

// Finds and loads the browser module, at most once, and readies the web
// engine for the program's use of it. The window loads it when it makes the
// web view; only a web view composed with OpenGL needs it loaded before the
// application object exists (see main()).
class BrowserModule
{
public:
    // Looks in folders, in order.
    explicit BrowserModule(QStringList folders);

    // The module of this program: beside the executable (a build tree), then
    // in the program's private library folder (installed).
    static BrowserModule &shared();
    static QStringList defaultFolders();

    // The module's entry, or null when it cannot be had; the first call
    // decides, later ones repeat its answer. A loaded module stays loaded.
    const BrowserModuleEntry *load();
    // load(), then the engine's settings, made once: in place before the
    // first web view is made.
    const BrowserModuleEntry *loadPrepared();
    // Why load() failed, for the log.
    QString error() const { return m_error; }
    // The file loaded, once load() succeeded.
    QString path() const { return m_path; }

    static QString fileName();

private:
    const BrowserModuleEntry *find();

    QStringList m_folders;
    bool m_tried = false;
    bool m_prepared = false;
    const BrowserModuleEntry *m_entry = nullptr;
    QString m_error;
    QString m_path;
};
