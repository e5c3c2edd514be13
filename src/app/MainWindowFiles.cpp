// The main window's part in local files and downloads: the open dialog, files
// dropped anywhere on the window, the dispatch of files by type, and the
// download of songs heard to the end with its progress in the status bar.
#include "MainWindow.h"

#include "EventWatch.h"
#include "AtomicFile.h"
#include "BusyIndicator.h"
#include "MediaIntake.h"
#include "MessageBox.h"
#include "PlaylistFiles.h"
#include "PlaylistPanel.h"
#include "SongDownloads.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

using namespace kalvuno;

namespace {

// OD_Open's choices: the captions the user reads, and the patterns they stand
// for. Qt would take the patterns from the caption's parentheses, which here
// list fewer types than the choice opens.
struct OpenChoice
{
    const char *source;
    QStringList extensions; // empty: every file
    // Both the list and the choice reported back use this text.
    QString caption() const { return QCoreApplication::translate("TFo_Kalvuno", source); }
};

const QList<OpenChoice> &openChoices()
{
    static const QList<OpenChoice> choices{
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "全てのメディア(*.mp3,*.mpg,*.avi,*.mid)"),
         {"mp3", "mpg", "avi", "mid", "wav", "m3u", "m3u8", "pls", "xspf"}},
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "お気に入り(*.fvr)"), {"fvr"}},
        // Other players' playlist files open with our own.
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "プレイリスト(*.pl)"), {"pl", "m3u", "m3u8", "pls", "xspf"}},
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "全てのファイル(*.*)"), {}},
    };
    return choices;
}

// "*.[mM][pP]3": a pattern that matches the extension in any letter case.
QStringList namePatterns(const OpenChoice &choice)
{
    if (choice.extensions.isEmpty())
        return {QStringLiteral("*")};
    QStringList patterns;
    for (const QString &extension : choice.extensions) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        patterns.append(pattern);
    }
    return patterns;
}

void useChoice(QFileDialog &dialog, const QString &caption)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    for (const OpenChoice &choice : openChoices()) {
        if (choice.caption() == caption && model)
            model->setNameFilters(namePatterns(choice));
    }
}

// The choices of the export dialog; the extension names the format.
struct ExportChoice
{
    const char *source;
    QString extension;
    QString caption() const { return QCoreApplication::translate("TFo_Kalvuno", source); }
};

const QList<ExportChoice> &exportChoices()
{
    static const QList<ExportChoice> choices{
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "M3U プレイリスト(*.m3u)"), QStringLiteral("m3u")},
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "M3U8 プレイリスト(*.m3u8)"), QStringLiteral("m3u8")},
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "PLS プレイリスト(*.pls)"), QStringLiteral("pls")},
        {QT_TRANSLATE_NOOP("TFo_Kalvuno", "XSPF プレイリスト(*.xspf)"), QStringLiteral("xspf")},
    };
    return choices;
}

// A playlist file larger than this is no playlist: it is not read whole.
constexpr qint64 kLargestPlaylistFile = 64 * 1024 * 1024;

// The local files among dropped data, in their order.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

void TFo_Kalvuno::createFileIntake()
{
    m_downloads = new SongDownloads(m_config->file(), QString::fromUtf16(keys::kDownloadedCopies),
                                    std::make_unique<NetworkFetcher>(), this);
    connect(m_downloads, &SongDownloads::progressText, this, &TFo_Kalvuno::showDownloadProgress);
    connect(m_downloads, &SongDownloads::idle, this, &TFo_Kalvuno::clearDownloadProgress);
    connect(m_downloads, &SongDownloads::recordFailed, this, [this](const QString &path) {
        if (!isClosing())
            messagebox::showWriteError(this, path);
    });
    // Files dropped anywhere on the window come here, also those dropped on a
    // part that would open a file by itself (the browser pane).
    m_fileWatch = new EventWatch(this, [this](QObject *o, QEvent *e) { return fileEvent(o, e); });
    qApp->installEventFilter(m_fileWatch);
}

bool TFo_Kalvuno::fileEvent(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // A transfer must not outlive the window; its half file goes with it.
        if (receiver == this)
            m_downloads->cancelAll();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    const auto *widget = qobject_cast<QWidget *>(receiver);
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList files = droppedFiles(drop->mimeData());
    if (!widget || widget->window() != this || files.isEmpty() || isClosing())
        return false;
    drop->acceptProposedAction();
    // The files are taken once the drop has ended, not inside it: a message
    // box must not open in the middle of the system's drag and drop.
    if (event->type() == QEvent::Drop)
        QTimer::singleShot(0, this, [this, files] { FormDropFiles(files); });
    return true;
}

void TFo_Kalvuno::FormDropFiles(const QStringList &files)
{
    // A drop neither stops playback nor empties the list: the files go after
    // the selected line, and the next tick starts the list's first entry.
    if (!isClosing())
        openFiles(files);
}

void TFo_Kalvuno::openFiles(const QStringList &files)
{
    IniFile *list = m_playlist.file();
    if (!list)
        return;
    // One write of "Current.ini" for the whole run, with the list's order.
    IniBatch batch(*list);
    bool stop = false;
    for (const QString &file : files) {
        OpenFileByType(file, stop);
        if (stop || isClosing())
            break;
    }
    m_playlist.rewriteInListOrder();
    if (!batch.commit() && !isClosing())
        messagebox::showWriteError(this, m_playlist.path());
}

void TFo_Kalvuno::OpenFileByType(const QString &file, bool &stop)
{
    const PendingListAction action = pendingActionForFile(file);
    if (action.code != PendingListAction::None) {
        m_playback.pending = action;
        tickSoon();
        stop = true;
        return;
    }
    m_playback.pending = {PendingListAction::PlayFirst, {}};
    tickSoon();
    AddFileEntry(file, m_config->read(keys::Download));
}

void TFo_Kalvuno::AddFileEntry(const QString &path, const QString &musicFolder)
{
    if (!m_playlist.isOpen())
        return;
    const MediaEntry entry = mediaEntryFor(path, musicFolder);
    m_playlistPanel->insertEntry(entry.key, entry.values);
}

QStringList TFo_Kalvuno::OD_Open()
{
    QFileDialog dialog(this, tr("開く"));
    dialog.setObjectName(QStringLiteral("OD_Open"));
    // Qt's own dialog: a close request can dismiss it like any other.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    const QString music = m_config->read(keys::Download);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        dialog.setDirectory(music);
    QStringList captions;
    for (const OpenChoice &choice : openChoices())
        captions.append(choice.caption());
    dialog.setNameFilters(captions);
    dialog.selectNameFilter(captions.first());
    useChoice(dialog, captions.first());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &caption) {
        useChoice(dialog, caption);
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void TFo_Kalvuno::MF_OpenClick()
{
    const QStringList files = OD_Open();
    if (isClosing() || files.isEmpty())
        return;
    m_playback.StopPlayback();
    // Emptying the list also forgets the saved playlist it came from, so that
    // saving cannot overwrite that playlist with these files.
    m_playlistPanel->clear();
    openFiles(files);
}

void TFo_Kalvuno::ImportPlaylistFile(const QString &path)
{
    const std::optional<PlaylistFormat> format = playlistFormatOf(path);
    QFile source(path);
    if (!format || !source.open(QIODevice::ReadOnly) || source.size() > kLargestPlaylistFile) {
        messagebox::showError(this, tr("%1 を読み込めません").arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QList<PlaylistItem> items = readPlaylist(source.readAll(), *format, QFileInfo(path).absolutePath());
    if (isClosing())
        return;
    if (items.isEmpty()) {
        messagebox::showError(this, tr("%1 には再生できる曲がありません").arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_playback.StopPlayback();
    m_playback.currentQuery.clear();
    // Emptying the list forgets the saved playlist it came from: saving must
    // not write these songs over it, nor our own format over this file.
    m_playlist.clear();
    const QString musicFolder = m_config->read(keys::Download);
    bool written = true;
    {
        // Local entries without their texts in the file have their tags read.
        const BusyScope busy;
        IniBatch batch(*m_playlist.file());
        for (const PlaylistItem &item : items) {
            const MediaEntry entry = mediaEntryFor(item, musicFolder);
            m_playlist.appendEntry(entry.key, entry.values);
        }
        written = batch.commit();
    }
    // What is in the file is what the list shows, also after a failed write.
    m_playlistPanel->LoadCurrentList(-1, false);
    if (!written) {
        messagebox::showWriteError(this, m_paths.currentList);
        if (isClosing())
            return;
    }
    Pa_ChangeList(2);
    m_playback.PlaySelectedEntry();
}

bool TFo_Kalvuno::ExportPlaylistTo(const QString &path)
{
    const std::optional<PlaylistFormat> format = playlistFormatOf(path);
    if (!format)
        return false;
    QList<PlaylistItem> items;
    items.reserve(m_playlist.count());
    for (int i = 0; i < m_playlist.count(); ++i)
        items.append({m_playlist.value(i, u"MP3"), m_playlist.value(i, u"Title"), m_playlist.value(i, u"Artist")});
    if (replaceFileContent(path, writePlaylist(items, *format)))
        return true;
    if (!isClosing())
        messagebox::showWriteError(this, path);
    return false;
}

void TFo_Kalvuno::MF_ExportPlaylistClick()
{
    if (m_playlist.count() == 0)
        return;
    QFileDialog dialog(this, tr("プレイリストのエクスポート"));
    dialog.setObjectName(QStringLiteral("SD_ExportPlaylist"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList captions;
    for (const ExportChoice &choice : exportChoices())
        captions.append(choice.caption());
    dialog.setNameFilters(captions);
    dialog.setDefaultSuffix(exportChoices().first().extension);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &caption) {
        for (const ExportChoice &choice : exportChoices()) {
            if (choice.caption() == caption)
                dialog.setDefaultSuffix(choice.extension);
        }
    });
    const QString caption = m_playlist.caption();
    dialog.selectFile(caption + u'.' + exportChoices().first().extension);
    if (dialog.exec() != QDialog::Accepted || isClosing() || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // A name with another extension gets the chosen format's.
    if (!playlistFormatOf(path)) {
        for (const ExportChoice &choice : exportChoices()) {
            if (choice.caption() == dialog.selectedNameFilter())
                path += u'.' + choice.extension;
        }
    }
    ExportPlaylistTo(path);
}

void TFo_Kalvuno::downloadFinishedEntry(const QString &key)
{
    if (isClosing())
        return;
    const int line = m_playlist.indexOf(key);
    if (line < 0)
        return;
    const FinishedEntry entry{key, m_playlist.value(line, u"MP3"), m_playlist.value(line, u"Artist"),
                              m_playlist.value(line, u"Title")};
    DownloadSettings settings;
    settings.enabled = m_config->read(keys::DownloadON);
    settings.libraryOnly = m_config->read(keys::DownloadKalvunoOnly);
    settings.mp3Folder = m_config->read(keys::Download);
    settings.wavFolder = m_config->read(keys::DownloadWAV);
    settings.mpegFolder = m_config->read(keys::DownloadMpeg);
    settings.midiFolder = m_config->read(keys::DownloadMIDI);
    m_downloads->DownloadFinishedEntry(entry, settings);
}

void TFo_Kalvuno::showDownloadProgress(const QString &text)
{
    // A hint is a message too; it stays while the pointer rests on its control.
    const QString shown = statusBar()->currentMessage();
    if (shown.isEmpty() || shown == m_downloadText)
        statusBar()->showMessage(text);
    m_downloadText = text;
}

void TFo_Kalvuno::clearDownloadProgress()
{
    if (!m_downloadText.isEmpty() && statusBar()->currentMessage() == m_downloadText)
        statusBar()->clearMessage();
    m_downloadText.clear();
}
