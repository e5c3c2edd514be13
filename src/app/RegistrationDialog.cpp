/*
 * Edits a list of the user's own songs and sends it to the service. The list file at songListPath
 * is the source of truth: every add, save, delete and public-flag change is written to it at once,
 * and RefreshSongs then rebuilds the list box from it. m_ids holds the song IDs in the list box's
 * row order. m_refreshing marks programmatic changes, so list and field signals raised by a
 * refresh neither write to the file nor enable 保存. Message boxes and network calls are followed by
 * stillOpen, so nothing acts on a dialog closed meanwhile.
 */
#include "RegistrationDialog.h"

#include "Configuration.h"
#include "HttpTransport.h"
#include "MessageBox.h"
#include "Registration.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace kalvuno;

namespace {

// Shown when a song ID or access ID could not be fetched or was not usable.
QString idFailureText()
{
    return QCoreApplication::translate("TFo_Regist", "IDの取得に失敗しました。\r\r・正しくインターネットに接続されていることを確認してください。\r・サーバに何らかの障害が"
    "発生している可能性があります。\rしばらく待ってから再度検索を実行してください。");
}

// Sets the object name and gives the same hint as tool tip and status tip. An empty hint leaves
// both untouched. The widget is returned so creation and assignment fit in one line.
template <class W> W *named(W *widget, const char *name, const QString &hint = QString())
{
    widget->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    }
    return widget;
}

// Menu actions are appended in call order, so the calls below fix the menu's order.
QAction *namedAction(QMenu *menu, const char *name, const QString &caption, const QString &hint = QString())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

} // namespace

// m_ids is read here, but the list box stays empty until the first show fills it.
TFo_Regist::TFo_Regist(const QString &songListPath, Configuration &config, const HttpTransport &transport,
                       std::function<bool()> closing, QWidget *parent)
    : QDialog(parent), m_list(songListPath), m_config(config), m_transport(transport), m_closing(std::move(closing))
{
    setObjectName(QStringLiteral("Fo_Regist"));
    setWindowTitle(tr("コンテンツの登録"));
    createControls();
    layOut();
    m_ids = m_list.ids();
}

void TFo_Regist::createControls()
{
    Bu_New = named(new QPushButton(tr("新規"), this), "Bu_New",
                   tr("新しい作品をコンテンツリストに追加します"));
    Bu_Delete = named(new QPushButton(tr("削除"), this), "Bu_Delete",
                      tr("選択中の曲を曲リストから削除します(Deleteキー)"));
    LB_Songs = named(new QListWidget(this), "LB_Songs",
                     tr("コンテンツリストです。チェックされている作品が公開対象になります。右クリックでメニューを表示します"));
    LB_Songs->setAccessibleName(tr("コンテンツリスト:"));
    Ed_Artist = named(new QLineEdit(this), "Ed_Artist", tr("アーティスト名を入力します(最大32文字)"));
    Ed_Artist->setMaxLength(32);
    Ed_Title = named(new QLineEdit(this), "Ed_Title", tr("作品名を入力します(最大32文字)"));
    Ed_Title->setMaxLength(32);
    Ed_Genre = named(new QComboBox(this), "Ed_Genre", tr("ジャンルを入力します(最大32文字)"));
    Ed_Genre->setEditable(true);
    // Typed genres are not added to the choices; the typed text is still what shownFields reads.
    Ed_Genre->setInsertPolicy(QComboBox::NoInsert);
    Ed_Genre->addItems({"Ambient", "Blues", "Bossa nova", "Club", "Country", "Dance", "Disco", "Folk", "Fusion",
                        "Hard Rock", "Hip Hop", "Jazz", "Metal", "Orchestra", "Pop", "R&B", "Rap", "Reggae", "Rock",
                        "Samba", "Techno", "World"});
    Ed_Genre->lineEdit()->setMaxLength(32);
    Ed_MP3 = named(new QLineEdit(this), "Ed_MP3",
                   tr("作品(MP3ファイルなど)を登録したURLを入力します(例: http://www.example.jp/music/song.mp3)"));
    Ed_MP3->setMaxLength(128);
    Ed_Home = named(new QLineEdit(this), "Ed_Home",
                    tr("ホームページのURLを入力します(例: http://www.example.jp/)"));
    Ed_Home->setMaxLength(128);
    Bu_Save = named(new QPushButton(tr("保存"), this), "Bu_Save",
                    tr("現在の曲の変更を保存します"));
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText(tr("・オリジナル作品をサーバに登録することができます。\n"
                           "・自分が配布する権利を所有している作品であれば、\n"
                           "自由に登録することができます。\n"
                           "・登録に違法性があるか、もしくは登録された内容が適\n"
                           "当ではないと判断した場合、登録された情報を予告無\n"
                           "く\n"
                           "削除することがあります。\n"
                           "・*印のある項目は必ず入力してください。\n"
                           "・転送する前に、入力内容に間違いが無いことを確認し\n"
                           "てください。"));
    Memo1->setAccessibleName(tr("注意事項"));
    // The whole notice in view, without a scroll bar.
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 11 + 2 * Memo1->frameWidth() + 8);
    // Enter in a field must not fetch a song ID or delete a song.
    for (QPushButton *b : {Bu_New, Bu_Delete, Bu_Save})
        b->setAutoDefault(false);

    // The request gives a point in the viewport's coordinates, so it is mapped from the viewport
    // to place the popup at the click.
    PM_Menu = new QMenu(this);
    PM_Menu->setObjectName(QStringLiteral("PM_Menu"));
    PM_OpenAll = namedAction(PM_Menu, "PM_OpenAll", tr("全て公開(&A)"));
    PM_CloseAll = namedAction(PM_Menu, "PM_CloseAll", tr("全て非公開(&N)"));
    PM_Menu->addSeparator();
    PM_Test = namedAction(PM_Menu, "PM_Test", tr("テスト(&T)"),
                          tr("作成した曲情報のリストで再生テストを行います"));
    PM_Send = namedAction(PM_Menu, "PM_Send", tr("送信(&S)"),
                          tr("作成した曲情報のリストをサーバに送信します"));
    LB_Songs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LB_Songs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_Menu->popup(LB_Songs->viewport()->mapToGlobal(at)); });

    connect(Bu_New, &QPushButton::clicked, this, &TFo_Regist::Bu_NewClick);
    connect(Bu_Delete, &QPushButton::clicked, this, &TFo_Regist::Bu_DeleteClick);
    connect(Bu_Save, &QPushButton::clicked, this, &TFo_Regist::Bu_SaveClick);
    // The refresh rebuilds every item: not from inside the clicked item's own signal.
    connect(
        LB_Songs, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) {
            // The row is taken now because the item is deleted when the refresh clears the list;
            // the zero-delay timer runs the refresh after this signal returns.
            const int row = LB_Songs->row(item);
            QTimer::singleShot(0, this, [this, row] { LB_SongsClick(row); });
        });
    // Arrow keys, Home, End and typed letters move the selection without a
    // click. The fields follow every move at once, before the next key can
    // reach 保存 or Delete: otherwise one song's fields would be saved into,
    // or the delete would hit, another. Only the fields change here; the
    // items are rebuilt by the click's refresh, not inside the view's signal.
    connect(LB_Songs, &QListWidget::currentRowChanged, this, [this](int row) {
        // clear and setCurrentRow inside RefreshSongs emit this too; the guard skips those, and
        // RefreshSongs calls showSong itself.
        if (!m_refreshing)
            showSong(row);
    });
    // itemChanged also fires for check states that a refresh or setAllPublic sets;
    // LB_SongsClickCheck ignores those under m_refreshing.
    connect(LB_Songs, &QListWidget::itemChanged, this, &TFo_Regist::LB_SongsClickCheck);
    connect(PM_OpenAll, &QAction::triggered, this, &TFo_Regist::PM_OpenAllClick);
    connect(PM_CloseAll, &QAction::triggered, this, &TFo_Regist::PM_CloseAllClick);
    connect(PM_Test, &QAction::triggered, this, &TFo_Regist::PM_TestClick);
    connect(PM_Send, &QAction::triggered, this, &TFo_Regist::PM_SendClick);
    // Only the user's edits enable 保存; showSong fills the fields under the guard and then disables
    // the button.
    const auto changed = [this] {
        if (!m_refreshing)
            Bu_Save->setEnabled(true);
    };
    for (QLineEdit *edit : {Ed_Artist, Ed_Title, Ed_MP3, Ed_Home})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(Ed_Genre, &QComboBox::editTextChanged, this, changed);
    // Lets the Delete key on the list act like the 削除 button.
    LB_Songs->installEventFilter(this);
}

void TFo_Regist::layOut()
{
    auto *listLabel = new QLabel(tr("コンテンツリスト:"), this);
    listLabel->setBuddy(LB_Songs);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Bu_New);
    listButtons->addWidget(Bu_Delete);
    listButtons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(LB_Songs, 1);
    left->addLayout(listButtons);

    auto *form = new QFormLayout;
    // The buddy gives the label's mnemonic to the field, and the field's accessible name is the
    // caption, asterisk included.
    const auto row = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        form->addRow(label, field);
    };
    row(tr("*アーティスト名:"), Ed_Artist);
    row(tr("*作品名:"), Ed_Title);
    row(tr("ジャンル:"), Ed_Genre);
    row(tr("*コンテンツのURL:"), Ed_MP3);
    row(tr("Home PageのURL:"), Ed_Home);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(Bu_Save);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("コンテンツ情報:"), this));
    right->addLayout(form);
    right->addLayout(saveRow);
    right->addWidget(Memo1, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
    resize(660, 470);
}

// Only the first show loads the list and selects its first song; showing it again keeps what is
// there.
void TFo_Regist::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RefreshSongs(QString());
}

bool TFo_Regist::eventFilter(QObject *watched, QEvent *event)
{
    // The key is consumed, so the list never sees Delete; Bu_DeleteClick itself does nothing
    // without a selected song.
    if (watched == LB_Songs && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Bu_DeleteClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// False once the dialog is hidden or the closing callback reports true. With no callback set, only
// visibility counts.
bool TFo_Regist::stillOpen() const { return isVisible() && !(m_closing && m_closing()); }

// Empty when there is no current row, the row is outside m_ids, or the current item is not
// selected. Save and Delete do nothing on an empty ID.
QString TFo_Regist::selectedId() const
{
    const int row = LB_Songs->currentRow();
    return row >= 0 && row < m_ids.size() && LB_Songs->currentItem() && LB_Songs->currentItem()->isSelected()
        ? m_ids.at(row)
        : QString();
}

SongFields TFo_Regist::shownFields() const
{
    // For an editable combo box, currentText is the edit text, so a typed genre is read as typed.
    return {Ed_Artist->text(), Ed_Title->text(), Ed_Genre->currentText(), Ed_MP3->text(), Ed_Home->text()};
}

// Shows the write error naming the song list file, and passes ok through so a caller can stop on
// failure.
bool TFo_Regist::checkWrite(bool ok)
{
    if (!ok)
        messagebox::showWriteError(this, m_list.path());
    return ok;
}

// Selects the row of key, or else the first row; an empty list leaves row -1 and disabled fields.
// With IDs a, b, c, key "b" selects row 1, while key "z" or an empty key selects row 0.
void TFo_Regist::RefreshSongs(QString key)
{
    m_refreshing = true;
    m_ids = m_list.ids();
    LB_Songs->clear();
    int selected = -1;
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        auto *item = new QListWidgetItem(m_list.title(m_ids.at(i)), LB_Songs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_list.isPublic(m_ids.at(i)) ? Qt::Checked : Qt::Unchecked);
        if (selected < 0 && !key.isEmpty() && m_ids.at(i) == key)
            selected = int(i);
    }
    if (selected < 0 && !m_ids.isEmpty())
        selected = 0;
    LB_Songs->setCurrentRow(selected);
    showSong(selected);
    m_refreshing = false;
}

// Saves and restores m_refreshing, so calling it from RefreshSongs does not end that guard early.
// A row outside m_ids shows empty fields with editing disabled.
void TFo_Regist::showSong(int row)
{
    const bool refreshing = m_refreshing;
    m_refreshing = true;
    const bool has = row >= 0 && row < m_ids.size();
    const SongFields f = has ? m_list.fields(m_ids.at(row)) : SongFields();
    Ed_Artist->setText(f.artist);
    Ed_Title->setText(f.title);
    Ed_Genre->setEditText(f.genre);
    Ed_MP3->setText(f.mp3);
    Ed_Home->setText(f.home);
    for (QWidget *w : std::initializer_list<QWidget *>{Bu_Delete, Ed_Artist, Ed_Title, Ed_Genre, Ed_MP3, Ed_Home})
        w->setEnabled(has);
    Bu_Save->setEnabled(false);
    m_refreshing = refreshing;
}

// The new song is added with whatever fields are shown at the time, then selected with its title
// highlighted for typing over.
void TFo_Regist::Bu_NewClick()
{
    const QString id = fetchServiceId(m_transport, QStringLiteral("/sid"));
    // If the dialog closed during the fetch, nothing is added.
    if (!stillOpen())
        return;
    // An ID that already names a song would merge two songs into one.
    if (id.isEmpty() || m_list.contains(id)) {
        showIdFailure();
        return;
    }
    if (!checkWrite(m_list.add(id, shownFields())))
        return;
    RefreshSongs(id);
    Ed_Title->selectAll();
    Ed_Title->setFocus();
}

void TFo_Regist::showIdFailure() { messagebox::show(this, QMessageBox::Warning, idFailureText()); }

// The refresh runs whether or not the write succeeded, so the fields afterwards show what the list
// file holds.
void TFo_Regist::Bu_SaveClick()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    checkWrite(m_list.save(id, shownFields()));
    if (stillOpen())
        RefreshSongs(id);
}

void TFo_Regist::LB_SongsClick(int row)
{
    // The row is checked again because the list may have changed before this deferred call ran.
    if (row >= 0 && row < m_ids.size())
        RefreshSongs(m_ids.at(row));
}

void TFo_Regist::LB_SongsClickCheck(QListWidgetItem *item)
{
    // The flag belongs to the item whose box changed, which need not be the
    // selected one; a refresh sets the boxes from the file and writes nothing.
    if (m_refreshing || !item)
        return;
    const int row = LB_Songs->row(item);
    if (row < 0 || row >= m_ids.size())
        return;
    // Only the changed row's flag is written.
    checkWrite(m_list.setPublic(m_ids.at(row), item->checkState() == Qt::Checked));
}

void TFo_Regist::setAllPublic(bool open)
{
    // The boxes are set under the guard so no per-item write happens; the list gets one write for
    // all songs. The boxes stay as set even if that write fails.
    m_refreshing = true;
    for (int i = 0; i < LB_Songs->count(); ++i)
        LB_Songs->item(i)->setCheckState(open ? Qt::Checked : Qt::Unchecked);
    m_refreshing = false;
    checkWrite(m_list.setAllPublic(open));
}

void TFo_Regist::Bu_DeleteClick()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const auto answer = messagebox::show(this, QMessageBox::Question,
                                         tr("この曲を曲リストから削除します。よろしいですか？"),
                                         QMessageBox::Ok | QMessageBox::Cancel, tr("削除"));
    // A closed dialog or any answer but OK leaves the song in place.
    if (answer != QMessageBox::Ok || !stillOpen())
        return;
    checkWrite(m_list.remove(id));
    // The first remaining song becomes selected.
    if (stillOpen())
        RefreshSongs(QString());
}

// Returns the stored access ID when isAccessId accepts it. Otherwise it fetches one from "/aid",
// checks it and stores it in the configuration before returning it. It returns empty on any
// failure, after showing the matching message unless the dialog has closed.
QString TFo_Regist::accessId()
{
    const QString stored = m_config.read(keys::AccessID);
    // One that could never open a token (an older program may have stored an
    // error page) is replaced by a proper one.
    if (isAccessId(stored))
        return stored;
    const QString id = fetchServiceId(m_transport, QStringLiteral("/aid"));
    if (!stillOpen())
        return QString();
    if (!isAccessId(id)) {
        showIdFailure();
        return QString();
    }
    if (!m_config.write(keys::AccessID, id)) {
        messagebox::showWriteError(this, m_config.path());
        return QString();
    }
    return id;
}

void TFo_Regist::PM_SendClick()
{
    const auto answer = messagebox::show(
        this, QMessageBox::Question,
        tr("この内容で曲リストをサーバに送信します。よろしいですか？\r\r・送信する前に、テストボタンを押して"
                       "データが正しく再生されることを確認してください。\r・ヘルプファイルの「曲の登録に関する注意事項」"
                       "は必ずお読みください。"),
        QMessageBox::Ok | QMessageBox::Cancel, tr("送信"));
    if (answer != QMessageBox::Ok || !stillOpen())
        return;
    const QString id = accessId();
    if (id.isEmpty() || !stillOpen())
        return;
    // What is sent is the list file as last written; edits in the fields that were not saved are
    // not part of it.
    const bool sent = SendSongList(m_transport, id, m_list.path());
    if (!stillOpen())
        return;
    // Reached only while the dialog is still open, so the result is reported exactly once.
    messagebox::show(this, sent ? QMessageBox::Information : QMessageBox::Warning,
                     sent ? tr("送信に成功しました。") : tr("送信に失敗しました。"));
}
