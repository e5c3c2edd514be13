// The main window's saved playlists and favourites: their sections' buttons,
// pop-up menus and keys, listing, saving, opening, renaming and deleting.
#include "MainWindow.h"

#include "ListSection.h"
#include "MessageBox.h"
#include "PlaylistNameDialog.h"
#include "PlaylistPanel.h"
#include "SavedLists.h"
#include "SearchDialog.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

using namespace kalvuno;

namespace {

// Enter and Delete in a list, before the list box handles them itself.
class ListKeys : public QObject
{
public:
    ListKeys(QObject *parent, std::function<void()> enter, std::function<void()> remove)
        : QObject(parent), m_enter(std::move(enter)), m_remove(std::move(remove))
    {
    }

protected:
    // Only key presses are looked at; every other event goes to the base filter and so reaches the
    // list as usual. Return (main keyboard) and Enter (keypad) both run the open callback, and
    // Delete runs the remove callback. Each of them returns true, which consumes the key so the
    // list box never acts on it. Any other key returns false and the list handles it itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_enter();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            m_remove();
            return true;
        }
        return false;
    }

private:
    // Set once by the constructor and called on every matching key press, so each one must stay
    // valid for as long as the filter is installed.
    std::function<void()> m_enter;
    std::function<void()> m_remove;
};

// Builds a flat 23×23 icon-only button in a section header. The icon comes from the parent's
// style, so the parent must not be null. The caption becomes only the accessible name, and the
// hint serves as both the tooltip and the status-bar text.
QPushButton *headerButton(const char *name, QStyle::StandardPixmap icon, const QString &caption, const QString &hint,
                          QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setFixedSize(23, 23);
    b->setFlat(true);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAccessibleName(caption);
    // With no focus policy, clicking the button leaves keyboard focus where it was, so Enter and
    // Delete keep reaching the list's key filter.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Works for both QPushButton and QAction, since each has isEnabled and setEnabled. It calls
// setEnabled only when the state really differs, because UpdateSaveButtons runs on every tick.
template <class T> void enableIfChanged(T *item, bool enabled)
{
    if (item->isEnabled() != enabled)
        item->setEnabled(enabled);
}

} // namespace

// A list of 0 means the favourites, and any other value means the playlists. The result is the row
// of the first selected item, or -1 when nothing is selected.
int TFo_Kalvuno::selectedRow(int list) const
{
    const QListWidget *lb = list == 0 ? m_favoritesSection->list() : m_playlistsSection->list();
    const QList<QListWidgetItem *> items = lb->selectedItems();
    return items.isEmpty() ? -1 : lb->row(items.first());
}

// Returns the selected row's text, or an empty QString when no row is selected. Callers check
// selectedRow themselves before using the name.
QString TFo_Kalvuno::selectedListName(int list) const
{
    const int row = selectedRow(list);
    const QListWidget *lb = list == 0 ? m_favoritesSection->list() : m_playlistsSection->list();
    return row < 0 ? QString() : lb->item(row)->text();
}

// Builds both section headers, the pop-up menus, and the selection, double-click and key handlers.
// The open, save and menu items all start disabled until a selection or UpdateSaveButtons turns
// them on.
void TFo_Kalvuno::createListSections()
{
    QWidget *favorites = m_favoritesSection->header();
    Bu_NewFavorite = headerButton("Bu_NewFavorite", QStyle::SP_FileDialogNewFolder, tr("お気に入りの新規作成"),
                                  tr("新しいお気に入り検索条件を作成します"), favorites);
    Bu_OpenFavorite = headerButton("Bu_OpenFavorite", QStyle::SP_MediaPlay, tr("お気に入りを再生"),
                                   tr("選択中のお気に入り検索条件で曲を検索し、再生します"), favorites);
    m_favoritesSection->headerRow()->addWidget(Bu_NewFavorite);
    m_favoritesSection->headerRow()->addWidget(Bu_OpenFavorite);
    connect(Bu_NewFavorite, &QPushButton::clicked, this, &TFo_Kalvuno::MF_NewFavoriteClick);
    connect(Bu_OpenFavorite, &QPushButton::clicked, this, &TFo_Kalvuno::Bu_OpenFavoriteClick);

    QWidget *playlists = m_playlistsSection->header();
    Bu_SavePlayList = headerButton("Bu_SavePlayList", QStyle::SP_DialogSaveButton, tr("プレイリストの保存"),
                                   tr("選択中のプレイリストに現在のプレイリストを保存します"), playlists);
    Bu_SaveAsPlayList =
        headerButton("Bu_SaveAsPlayList", QStyle::SP_FileDialogNewFolder, tr("名前を付けて保存"),
                     tr("現在のプレイリストに名前を付けて保存します"), playlists);
    Bu_OpenPlaylist = headerButton("Bu_OpenPlaylist", QStyle::SP_MediaPlay, tr("プレイリストを再生"),
                                   tr("選択中のプレイリストを再生します"), playlists);
    // The save buttons stay disabled until UpdateSaveButtons enables them. Open is enabled once a
    // row is selected.
    for (QPushButton *b : {Bu_SavePlayList, Bu_SaveAsPlayList, Bu_OpenPlaylist}) {
        b->setEnabled(false);
        m_playlistsSection->headerRow()->addWidget(b);
    }
    connect(Bu_SavePlayList, &QPushButton::clicked, this, &TFo_Kalvuno::MF_SavePlaylistClick);
    connect(Bu_SaveAsPlayList, &QPushButton::clicked, this, &TFo_Kalvuno::MF_SaveAsPlayListClick);
    connect(Bu_OpenPlaylist, &QPushButton::clicked, this, &TFo_Kalvuno::Bu_OpenPlaylistClick);

    QListWidget *LB_Favorites = m_favoritesSection->list();
    QListWidget *LB_PlayLists = m_playlistsSection->list();
    LB_Favorites->setToolTip(tr("お気に入りのリストです。ダブルクリックもしくはEnterキーで検索を実行、再生、"
                                            "Deleteキーで削除、右クリックで編集します"));
    LB_PlayLists->setToolTip(tr("保存されたプレイリストです。ダブルクリックもしくはEnterキーで再生、"
                                            "Deleteキーで削除、右クリックで名前を変更します"));
    for (QListWidget *lb : {LB_Favorites, LB_PlayLists})
        lb->setStatusTip(lb->toolTip());

    PM_Favorites = new QMenu(this);
    PM_Favorites->setObjectName(QStringLiteral("PM_Favorites"));
    PF_Edit = PM_Favorites->addAction(tr("編集(&E)..."));
    PF_Edit->setObjectName(QStringLiteral("PF_Edit"));
    connect(PF_Edit, &QAction::triggered, this, &TFo_Kalvuno::PF_EditClick);
    PM_PlayLists = new QMenu(this);
    PM_PlayLists->setObjectName(QStringLiteral("PM_PlayLists"));
    PP_Rename = PM_PlayLists->addAction(tr("名前の変更(&N)..."));
    PP_Rename->setObjectName(QStringLiteral("PP_Rename"));
    connect(PP_Rename, &QAction::triggered, this, &TFo_Kalvuno::PP_RenameClick);

    // Each list pops up its own menu at the click point. For a scroll-area widget the request
    // position is in viewport coordinates, so it is mapped from the viewport.
    const std::pair<QListWidget *, QMenu *> popups[] = {{LB_Favorites, PM_Favorites}, {LB_PlayLists, PM_PlayLists}};
    for (const auto &[lb, menu] : popups) {
        lb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lb, &QWidget::customContextMenuRequested, this,
                [lb = lb, menu = menu](const QPoint &at) { menu->popup(lb->viewport()->mapToGlobal(at)); });
    }
    // LB_FavoritesClick and LB_PlayListsClick.
    connect(LB_Favorites, &QListWidget::itemSelectionChanged, this, [this] {
        const bool selected = selectedRow(0) >= 0;
        Bu_OpenFavorite->setEnabled(selected);
        PF_Edit->setEnabled(selected);
    });
    connect(LB_PlayLists, &QListWidget::itemSelectionChanged, this, [this] {
        const bool selected = selectedRow(1) >= 0;
        Bu_OpenPlaylist->setEnabled(selected);
        PP_Rename->setEnabled(selected);
    });
    connect(LB_Favorites, &QListWidget::itemDoubleClicked, this, &TFo_Kalvuno::Bu_OpenFavoriteClick);
    connect(LB_PlayLists, &QListWidget::itemDoubleClicked, this, &TFo_Kalvuno::Bu_OpenPlaylistClick);
    // Each filter is parented to the window, which therefore owns it. Enter opens the selected
    // entry, just as a double-click does, and Delete asks before removing it.
    LB_Favorites->installEventFilter(
        new ListKeys(this, [this] { Bu_OpenFavoriteClick(); }, [this] { deleteSelectedFavorite(); }));
    LB_PlayLists->installEventFilter(
        new ListKeys(this, [this] { Bu_OpenPlaylistClick(); }, [this] { deleteSelectedPlaylist(); }));
    Bu_OpenFavorite->setEnabled(false);
    PF_Edit->setEnabled(false);
    PP_Rename->setEnabled(false);
}

// Reloads the names of the saved files in the folder that have the matching suffix, then selects
// name if it is present. Signals are blocked while this runs, so the selection handlers never
// fire, and the button state is set by hand at the end. Example: with names {"a","b","c"}, name
// "b" gives at=1, so row 1 is selected, the list takes focus, and Open is enabled. Name "a"
// selects row 0 without moving focus. An empty or missing name gives -1, which leaves nothing
// selected and disables Open and the menu item.
void TFo_Kalvuno::fillList(int list, const QString &name)
{
    QListWidget *lb = list == 0 ? m_favoritesSection->list() : m_playlistsSection->list();
    const QStringList names = list == 0 ? listSavedNames(m_paths.favorites, QString::fromUtf16(kFavoriteSuffix))
                                        : listSavedNames(m_paths.playlists, QString::fromUtf16(kPlaylistSuffix));
    const QSignalBlocker quiet(lb);
    lb->clear();
    lb->addItems(names);
    const qsizetype at = name.isEmpty() ? -1 : names.indexOf(name);
    if (at >= 0) {
        lb->setCurrentRow(int(at));
        if (at > 0)
            lb->setFocus();
    }
    const bool selected = at >= 0;
    if (list == 0) {
        Bu_OpenFavorite->setEnabled(selected);
        PF_Edit->setEnabled(selected);
    } else {
        Bu_OpenPlaylist->setEnabled(selected);
        PP_Rename->setEnabled(selected);
    }
}

void TFo_Kalvuno::ListFavorites(const QString &name) { fillList(0, name); }

void TFo_Kalvuno::ListPlaylists(const QString &name) { fillList(1, name); }

// The paths are compared as exact strings, so the same file reached through a differently spelled
// path does not match.
bool TFo_Kalvuno::canSaveOver() const
{
    // Only the file the current list came from or was saved to, and only
    // while it is the one selected: a same-named list opened from elsewhere
    // never overwrites it.
    // (Asked on every tick: the cheap conditions come first.)
    return m_playlist.count() > 0 && !m_playlist.loadedPlaylistPath().isEmpty() && selectedRow(1) >= 0
        && m_playlist.loadedPlaylistPath()
               == m_paths.playlists + selectedListName(1) + QString::fromUtf16(kPlaylistSuffix);
}

// Save follows canSaveOver. Save As and export need only a non-empty current list.
void TFo_Kalvuno::UpdateSaveButtons()
{
    const bool over = canSaveOver();
    enableIfChanged(Bu_SavePlayList, over);
    enableIfChanged(MF_SavePlaylist, over);
    enableIfChanged(Bu_SaveAsPlayList, m_playlist.count() > 0);
    enableIfChanged(MF_SaveAsPlayList, m_playlist.count() > 0);
    enableIfChanged(MF_ExportPlaylist, m_playlist.count() > 0);
}

// Copies the current list file to path. If the folder cannot be made, an error box shows the error
// code. If the write fails, a write-error box names the path. Either failure returns false and
// leaves the loaded playlist as it was. On success, path becomes the loaded playlist, so a later
// Save overwrites that same file.
bool TFo_Kalvuno::SaveCurrentListTo(const QString &path)
{
    int folderError = 0;
    switch (saveListCopy(m_paths.currentList, path, &folderError)) {
    case SaveListResult::FolderFailed:
        messagebox::showError(this, tr("I/O エラー (%1)").arg(folderError));
        return false;
    case SaveListResult::WriteFailed:
        messagebox::showWriteError(this, path);
        return false;
    case SaveListResult::Saved:
        break;
    }
    // chopped(3) drops the last three characters of the file name to give the name shown in the
    // caption.
    const QString name = QFileInfo(path).fileName().chopped(3);
    m_playlist.setLoadedPlaylist(path, name);
    m_playlistPanel->showCaption();
    return true;
}

// canSaveOver is checked again at click time, because the selection or the list may have changed
// since the last tick enabled the button.
void TFo_Kalvuno::MF_SavePlaylistClick()
{
    if (canSaveOver())
        SaveCurrentListTo(m_playlist.loadedPlaylistPath());
}

// Nothing is saved from an empty list. m_closing is checked after the modal dialog because the
// window may start closing while the dialog runs. The list is refilled with the new name whether
// or not the save worked; after a failure that name is absent, so nothing is selected.
void TFo_Kalvuno::MF_SaveAsPlayListClick()
{
    if (m_playlist.count() == 0)
        return;
    TFo_PLName dialog(m_paths.playlists, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (m_closing || !ok)
        return;
    SaveCurrentListTo(dialog.TargetPath);
    if (!m_closing)
        ListPlaylists(dialog.Ed_Name->text());
}

void TFo_Kalvuno::Bu_OpenPlaylistClick()
{
    // The name is read before the row check. With no selection nothing is opened.
    const QString name = selectedListName(1);
    if (selectedRow(1) >= 0)
        OpenPlaylistFile(m_paths.playlists + name + QString::fromUtf16(kPlaylistSuffix));
}

// The result of the file removal is not checked. Refilling with an empty name leaves no row
// selected, which disables Open and Rename. It also makes canSaveOver false until a playlist is
// selected again.
void TFo_Kalvuno::deleteSelectedPlaylist()
{
    if (selectedRow(1) < 0)
        return;
    // The name is taken now: ticks run while the box is open.
    const QString name = selectedListName(1);
    const auto answer = messagebox::show(this, QMessageBox::Question,
                                         tr("プレイリスト\"%1\"を削除してよろしいですか？").arg(name),
                                         QMessageBox::Ok | QMessageBox::Cancel, tr("プレイリストの削除"));
    if (m_closing || answer != QMessageBox::Ok)
        return;
    QFile::remove(m_paths.playlists + name + QString::fromUtf16(kPlaylistSuffix));
    ListPlaylists(QString());
}

// Opens the name dialog in Rename mode with the old name filled in. The file is renamed to the
// dialog's TargetPath only when the name really changed. Because the rename result is not checked,
// a failed rename leaves the new name absent from the refilled list, so nothing is selected.
void TFo_Kalvuno::PP_RenameClick()
{
    if (selectedRow(1) < 0)
        return;
    const QString oldName = selectedListName(1);
    TFo_PLName dialog(m_paths.playlists, this);
    dialog.Mode = TFo_PLName::Rename;
    dialog.OldName = oldName;
    dialog.Ed_Name->setText(oldName);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (m_closing || !ok)
        return;
    const QString newName = dialog.Ed_Name->text();
    if (newName != oldName)
        QFile::rename(m_paths.playlists + oldName + QString::fromUtf16(kPlaylistSuffix), dialog.TargetPath);
    ListPlaylists(newName);
}

// Saves the new conditions to the favourites folder as name plus suffix. A write failure shows an
// error box, but the list is still refilled. If the file is absent, no row is selected.
void TFo_Kalvuno::MF_NewFavoriteClick()
{
    auto dialog = std::make_unique<TFo_Search>(m_paths.favorites, this);
    dialog->Mode = TFo_Search::NewFavorite;
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (m_closing || !ok)
        return;
    const QString name = dialog->Ed_Name->text();
    const QString path = m_paths.favorites + name + QString::fromUtf16(kFavoriteSuffix);
    if (!dialog->SaveFavorite(path))
        messagebox::showWriteError(this, path);
    // The error box is modal, so the window may have begun closing while it was shown.
    if (!m_closing)
        ListFavorites(name);
}

// Loads the selected favourite into a search dialog in EditFavorite mode. Example: renaming "a" to
// "b" writes the "b" file first, and only then removes "a". If writing "b" fails, "a" stays, and
// the refilled list selects nothing, since "b" is absent.
void TFo_Kalvuno::PF_EditClick()
{
    if (selectedRow(0) < 0)
        return;
    const QString oldName = selectedListName(0);
    const QString suffix = QString::fromUtf16(kFavoriteSuffix);
    auto dialog = searchDialogFrom(m_paths.favorites + oldName + suffix);
    dialog->Mode = TFo_Search::EditFavorite;
    dialog->FormerName = oldName;
    dialog->Ed_Name->setText(oldName);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (m_closing || !ok)
        return;
    const QString newName = dialog->Ed_Name->text();
    const QString path = m_paths.favorites + newName + suffix;
    // The new file first: a rename whose write fails keeps the old one.
    if (dialog->SaveFavorite(path)) {
        if (newName != oldName)
            QFile::remove(m_paths.favorites + oldName + suffix);
    } else {
        messagebox::showWriteError(this, path);
        if (m_closing)
            return;
    }
    ListFavorites(newName);
}

// Runs the selected favourite's search, which replaces the current list and starts playback. With
// no selection it does nothing.
void TFo_Kalvuno::Bu_OpenFavoriteClick()
{
    if (selectedRow(0) >= 0)
        RunFavorite(m_paths.favorites + selectedListName(0) + QString::fromUtf16(kFavoriteSuffix));
}

// Works like deleteSelectedPlaylist for the favourites folder. The name is taken before the modal
// box, and the list is refilled with no selection afterwards.
void TFo_Kalvuno::deleteSelectedFavorite()
{
    if (selectedRow(0) < 0)
        return;
    const QString name = selectedListName(0);
    const auto answer = messagebox::show(this, QMessageBox::Question,
                                         tr("お気に入り\"%1\"を削除してよろしいですか？").arg(name),
                                         QMessageBox::Ok | QMessageBox::Cancel, tr("お気に入りの削除"));
    if (m_closing || answer != QMessageBox::Ok)
        return;
    QFile::remove(m_paths.favorites + name + QString::fromUtf16(kFavoriteSuffix));
    ListFavorites(QString());
}

// Returns the row texts in display order, which is the order fillList received them from
// listSavedNames.
QStringList TFo_Kalvuno::names(int list) const
{
    const QListWidget *lb = list == 0 ? m_favoritesSection->list() : m_playlistsSection->list();
    QStringList out;
    for (int i = 0; i < lb->count(); ++i)
        out.append(lb->item(i)->text());
    return out;
}

// Returns a row index, not a name: -1 when nothing is selected.
int TFo_Kalvuno::selectedName(int list) const { return selectedRow(list); }

// Signals are not blocked here, so the selection handlers run and update Open and the menu item.
void TFo_Kalvuno::selectName(int list, int index)
{
    (list == 0 ? m_favoritesSection->list() : m_playlistsSection->list())->setCurrentRow(index);
}

void TFo_Kalvuno::openSelected(int list)
{
    if (list == 0)
        Bu_OpenFavoriteClick();
    else
        Bu_OpenPlaylistClick();
}

// Selects the row first because Bu_OpenPlaylistClick opens whatever row is selected.
void TFo_Kalvuno::openSavedPlaylist(int index)
{
    selectName(1, index);
    Bu_OpenPlaylistClick();
}

// Reads the Save button as UpdateSaveButtons last left it, rather than calling canSaveOver again.
bool TFo_Kalvuno::canSaveOverPlaylist() const { return Bu_SavePlayList->isEnabled(); }
