/*
 * Builds the settings dialog, with four tabs: downloads, the on-timer, the server address
 * substitution, and browser and notification options. On first show, FormShow fills the controls
 * from the Configuration and from m_targets. A 50 ms timer then enables each dependent control
 * only while the choice it depends on is made. OK runs Bu_OKClick, which writes every setting in
 * one IniBatch and updates m_targets. The dialog closes only when every download folder named
 * exists.
 */
#include "SettingsDialog.h"

#include "AddressSubstitution.h"
#include "MessageBox.h"
#include "SettingsRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace kalvuno;

namespace {

// Returns the widget so it can wrap a new-expression; an empty accessible text leaves the
// accessible name unset.
template <class T> T *named(T *w, const char *name, const QString &accessible = QString())
{
    w->setObjectName(QString::fromLatin1(name));
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}

// A radio group: a titled box holding one row of radio items.
QGroupBox *radioGroup(const char *name, const QString &title, const QStringList &items, QButtonGroup *&group,
                      QWidget *parent)
{
    // With an empty title the box gets no accessible name, so callers passing none must set one
    // themselves.
    auto *box = named(new QGroupBox(title, parent), name, title);
    auto *row = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        radio->setAccessibleName(items.at(i));
        // Button ids are the item indices, 0 for the first; FormShow and Bu_OKClick use them as
        // the stored values.
        group->addButton(radio, i);
        row->addWidget(radio);
    }
    row->addStretch(1);
    return box;
}

// An id without a button changes nothing: a stored target of 7 leaves whatever was checked, or
// nothing at first show.
void selectRadio(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id))
        b->setChecked(true);
}

// The timer calls this every 50 ms; setEnabled is called only when the state differs.
template <class T> void enableIfChanged(T *w, bool enabled)
{
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

void selectText(QComboBox *combo, const QString &text)
{
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i) {
        if (combo->itemText(i) == text)
            found = i;
    }
    // With no exact, case-sensitive match the index becomes -1 and nothing is selected, which
    // Bu_OKClick then saves as an empty name.
    combo->setCurrentIndex(found);
}

} // namespace

TFo_Setup::TFo_Setup(Configuration &config, const SetupTargets &targets, QWidget *parent)
    : QDialog(parent), m_config(config), m_targets(targets)
{
    setObjectName(QStringLiteral("Fo_Setup"));
    setWindowTitle(tr("環境の設定"));
    PC_Page = named(new QTabWidget(this), "PC_Page");
    PC_Page->setUsesScrollButtons(false);
    // The tab order sets the indices FormShow uses: 0 is downloads, 1 the on-timer page.
    PC_Page->addTab(downloadPage(), tr("ダウンロード"));
    PC_Page->addTab(onTimerPage(), tr("オンタイマー"));
    PC_Page->addTab(hostPage(), tr("ローカルサーバ設定"));
    PC_Page->addTab(browserPage(), tr("ブラウザ"));

    Bu_OK = named(new QPushButton(QStringLiteral("OK"), this), "Bu_OK", QStringLiteral("OK"));
    Bu_OK->setDefault(true);
    Bu_Cancel = named(new QPushButton(tr("キャンセル"), this), "Bu_Cancel", tr("キャンセル"));
    connect(Bu_OK, &QPushButton::clicked, this, [this] {
        // A refused folder keeps the dialog open; the settings are already written by then.
        if (Bu_OKClick())
            accept();
    });
    connect(Bu_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Bu_OK);
    buttons->addWidget(Bu_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PC_Page);
    layout->addLayout(buttons);

    // The timer runs for the dialog's whole life, from construction on, not only while it is
    // visible.
    Ti_Check = new QTimer(this);
    Ti_Check->setObjectName(QStringLiteral("Ti_Check"));
    Ti_Check->setInterval(50);
    connect(Ti_Check, &QTimer::timeout, this, &TFo_Setup::Ti_CheckTimer);
    Ti_Check->start();
    // The size is fixed from the hint taken here, at least 460 wide, so the user cannot resize the
    // dialog.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

QWidget *TFo_Setup::downloadPage()
{
    auto *page = named(new QWidget, "TS_Download");
    Ch_DownloadON = named(new QCheckBox(tr("最後まで再生したコンテンツを自動的にダウンロードする"), page),
                          "Ch_DownloadON");
    Ch_DownloadKalvunoOnly = named(
        new QCheckBox(tr("Kalvunoライブラリに登録されたコンテンツのみダウンロード"), page), "Ch_DownloadKalvunoOnly");
    Pa_DownloadPath = named(new QGroupBox(tr("ダウンロード先"), page), "Pa_DownloadPath",
                            tr("ダウンロード先"));
    auto *form = new QFormLayout(Pa_DownloadPath);
    // Each browse button captures its own field. The label serves as both the form label and the
    // accessible name of the edit and the button.
    const auto folderRow = [&](const char *edit, const char *button, const QString &label) {
        auto *field = named(new QLineEdit(Pa_DownloadPath), edit, label);
        auto *browse = named(new QPushButton(QStringLiteral("..."), Pa_DownloadPath), button, label);
        browse->setFixedWidth(28);
        connect(browse, &QPushButton::clicked, this, [this, field] { BrowseFolderField(field); });
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(browse);
        form->addRow(label, row);
        return field;
    };
    Ed_DownloadMP3 = folderRow("Ed_DownloadMP3", "Bu_DownloadMP3", QStringLiteral("MP3:"));
    Ed_DownloadWAV = folderRow("Ed_DownloadWAV", "Bu_DownloadWav", QStringLiteral("WAV:"));
    Ed_DownloadMpeg = folderRow("Ed_DownloadMpeg", "Bu_DownloadMpeg", QStringLiteral("Mpeg:"));
    Ed_DownloadMIDI = folderRow("Ed_DownloadMIDI", "Bu_DownloadMIDI", QStringLiteral("MIDI:"));
    Memo1 = named(new QPlainTextEdit(page), "Memo1", tr("説明"));
    Memo1->setReadOnly(true);
    // Its five lines are one text broken at the memo's width: it wraps here.
    Memo1->setPlainText(tr("・Kalvunoでは、最後まで聞いたmp3を自動的にハードディスクにダウ"
                                       "ンロードすることができます。・この機能を利用するには、ダウンロー"
                                       "ド先フォルダに十分な空き容量のあるフォルダを指定してください。"
                                       "・ダウンロードを行わない場合は、「最後まで聞いた曲を自動的にダ"
                                       "ウンロードする」のチェックを外してください。"));
    Memo1->setFixedHeight(96);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Ch_DownloadON);
    layout->addWidget(Ch_DownloadKalvunoOnly);
    layout->addWidget(Pa_DownloadPath);
    layout->addWidget(Memo1);
    layout->addStretch(1);
    return page;
}

QWidget *TFo_Setup::onTimerPage()
{
    auto *page = named(new QWidget, "TS_OnTimer");
    Ch_OnTimerON = named(new QCheckBox(QStringLiteral("ON"), page), "Ch_OnTimerON");
    Co_Hour = named(new QComboBox(page), "Co_Hour", tr("時"));
    for (int h = 0; h < 24; ++h)
        Co_Hour->addItem(QString::number(h));
    Co_Minute = named(new QComboBox(page), "Co_Minute", tr("分"));
    // Twelve items, 0, 5, …, 55: item i stands for 5*i minutes, while Co_Hour's item i is hour i.
    for (int m = 0; m < 60; m += 5)
        Co_Minute->addItem(QString::number(m));
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(tr("時間:"), page));
    timeRow->addWidget(Co_Hour);
    timeRow->addWidget(new QLabel(tr("時"), page));
    timeRow->addWidget(Co_Minute);
    timeRow->addWidget(new QLabel(tr("分"), page));
    timeRow->addStretch(1);

    // Ids 2 and 3 of this group enable RG_Favorite and RG_Playlist in Ti_CheckTimer.
    RG_Target = radioGroup("RG_Target", tr("再生対象"),
                           {tr("続き"), tr("リスト"), tr("お気に入り"),
                            tr("プレイリスト")},
                           m_target, page);
    RG_Favorite = radioGroup("RG_Favorite", tr("お気に入り"),
                             {tr("現在のお気に入り"), tr("指定")}, m_favorite, page);
    Co_Favorite = named(new QComboBox(RG_Favorite), "Co_Favorite", tr("お気に入り"));
    Co_Favorite->setMinimumWidth(120);
    // The cast relies on radioGroup giving each box a QHBoxLayout; the combo lands after that
    // row's stretch.
    static_cast<QHBoxLayout *>(RG_Favorite->layout())->addWidget(Co_Favorite, 1);
    RG_Playlist = radioGroup("RG_Playlist", tr("プレイリスト"),
                             {tr("現在のプレイリスト"), tr("指定")}, m_playlist, page);
    Co_Playlist = named(new QComboBox(RG_Playlist), "Co_Playlist", tr("プレイリスト"));
    Co_Playlist->setMinimumWidth(120);
    static_cast<QHBoxLayout *>(RG_Playlist->layout())->addWidget(Co_Playlist, 1);
    Ch_Priority = named(new QCheckBox(tr("再生中でもオンタイマーを優先する"), page), "Ch_Priority");
    Ch_UseOffTimer =
        named(new QCheckBox(tr("オンタイマー始動と同時にオフタイマーを設定する"), page), "Ch_UseOffTimer");
    RG_OffTimer = radioGroup("RG_OffTimer", QString(),
                             {tr("30分"), tr("60分"), tr("90分"), tr("120分")},
                             m_offTimer, page);
    // radioGroup sets no accessible name for an empty title, so it is given here.
    RG_OffTimer->setAccessibleName(tr("オフタイマー"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Ch_OnTimerON);
    layout->addLayout(timeRow);
    for (QWidget *w : std::initializer_list<QWidget *>{RG_Target, RG_Favorite, RG_Playlist, Ch_Priority, Ch_UseOffTimer,
                                                        RG_OffTimer})
        layout->addWidget(w);
    layout->addStretch(1);
    return page;
}

QWidget *TFo_Setup::hostPage()
{
    auto *page = named(new QWidget, "TS_Host");
    Ed_DomainName = named(new QLineEdit(page), "Ed_DomainName", tr("置換するドメインネーム:"));
    Ed_DomainName->setToolTip(tr("置き換えるサーバのドメインネームを入力してください（例: music.example.jp）"));
    Ed_PrivateAddress = named(new QLineEdit(page), "Ed_PrivateAddress", tr("プライベートアドレス:"));
    Ed_PrivateAddress->setToolTip(
        tr("ドメインネームの代わりに使うプライベートアドレスを入力してください（例: 192.168.0.10）"));
    // The status tip repeats the tool tip.
    for (QLineEdit *e : {Ed_DomainName, Ed_PrivateAddress})
        e->setStatusTip(e->toolTip());
    // Memo2 is left empty here; with stretch 1 it takes the page's spare height.
    Memo2 = named(new QPlainTextEdit(page), "Memo2", tr("説明"));
    Memo2->setReadOnly(true);
    auto *form = new QFormLayout;
    form->addRow(tr("置換するドメインネーム:"), Ed_DomainName);
    form->addRow(tr("プライベートアドレス:"), Ed_PrivateAddress);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(Memo2, 1);
    return page;
}

QWidget *TFo_Setup::browserPage()
{
    auto *page = named(new QWidget, "TS_Browser");
    Ch_Browse = named(new QCheckBox(tr("再生と同時にホームページを開く"), page), "Ch_Browse");
    Ch_Notify = named(new QCheckBox(tr("曲が始まるたびにデスクトップに通知する"), page), "Ch_Notify");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Ch_Browse);
    layout->addWidget(Ch_Notify);
    layout->addStretch(1);
    return page;
}

void TFo_Setup::showEvent(QShowEvent *event)
{
    // The controls are filled only on the first show, so showing the dialog again keeps the user's
    // unsaved edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFo_Setup::FormShow()
{
    // StartPage 1 opens the on-timer tab; any other value opens downloads. StartPage must be set
    // before the first show.
    PC_Page->setCurrentIndex(StartPage == 1 ? 1 : 0);
    Ch_DownloadON->setChecked(m_config.read(keys::DownloadON));
    Ch_DownloadKalvunoOnly->setChecked(m_config.read(keys::DownloadKalvunoOnly));
    Ed_DownloadMP3->setText(m_config.read(keys::Download));
    Ed_DownloadWAV->setText(m_config.read(keys::DownloadWAV));
    Ed_DownloadMpeg->setText(m_config.read(keys::DownloadMpeg));
    Ed_DownloadMIDI->setText(m_config.read(keys::DownloadMIDI));

    const OnTimerSettings &s = m_targets.onTimer;
    Ch_OnTimerON->setChecked(m_targets.onTimerEnabled);
    Co_Hour->setCurrentIndex(hourItemOf(s.time));
    Co_Minute->setCurrentIndex(minuteItemOf(s.time));
    selectRadio(m_target, s.target);
    selectRadio(m_favorite, s.favoriteTarget);
    selectRadio(m_playlist, s.playlistTarget);
    selectText(Co_Favorite, s.favorite);
    selectText(Co_Playlist, s.playlist);
    Ch_Priority->setChecked(s.priority);
    Ch_UseOffTimer->setChecked(s.useOffTimer);
    // The stored length is turned into an item index; an index with no button leaves the group
    // unchecked.
    selectRadio(m_offTimer, offTimerItemOf(s.offTimer));

    Ed_DomainName->setText(m_config.read(keys::DomainName));
    Ed_PrivateAddress->setText(m_config.read(keys::PrivateAddress));
    Ch_Browse->setChecked(m_config.read(keys::Browse));
    Ch_Notify->setChecked(m_config.read(keys::Notify));
    // One check now sets the enabled states before the first paint instead of at the first tick.
    Ti_CheckTimer();
}

void TFo_Setup::Ti_CheckTimer()
{
    enableIfChanged(Pa_DownloadPath, Ch_DownloadON->isChecked());
    enableIfChanged(Ch_DownloadKalvunoOnly, Ch_DownloadON->isChecked());
    // RG_Favorite is set before Co_Favorite reads its isEnabled below. For example, target 3 with
    // playlist "指定" (id 1) enables RG_Playlist and Co_Playlist and disables both favorite
    // controls.
    enableIfChanged(RG_Favorite, m_target->checkedId() == 2);
    enableIfChanged(RG_Playlist, m_target->checkedId() == 3);
    enableIfChanged(Co_Favorite, RG_Favorite->isEnabled() && m_favorite->checkedId() == 1);
    enableIfChanged(Co_Playlist, RG_Playlist->isEnabled() && m_playlist->checkedId() == 1);
    enableIfChanged(RG_OffTimer, Ch_UseOffTimer->isChecked());
}

void TFo_Setup::BrowseFolderField(QLineEdit *field)
{
    // The chooser starts at the field's current text; a cancel returns empty and leaves the field
    // as it was.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), field->text());
    if (!folder.isEmpty())
        field->setText(withTrailingSeparator(folder));
}

// Returns 0 for a folder that does not exist, or else the result passed in, so one refusal carries
// through the chain: a missing MP3 folder gives 0, and a valid WAV folder then passes that 0 on.
int TFo_Setup::CheckFolderField(QLineEdit *field, const TextKey &key, int result)
{
    field->setText(withTrailingSeparator(field->text()));
    const QString text = field->text();
    // An empty field is accepted and written: no folder is checked.
    if (!text.isEmpty() && !QDir(text).exists()) {
        messagebox::show(this, QMessageBox::Warning,
                         tr("指定されたフォルダ \"%1\"は存在しません。").arg(text));
        // The key is not written, so it keeps its earlier value. A warning appears for each
        // missing folder in turn.
        return 0;
    }
    // A failed write shows an error but does not refuse the folder.
    if (!m_config.write(key, text))
        messagebox::showWriteError(this, m_config.path());
    return result;
}

bool TFo_Setup::Bu_OKClick()
{
    // Every setting is written even when a folder is refused, so only that
    // folder is left to correct while the dialog stays open.
    IniBatch batch(m_config.file());
    m_config.write(keys::DownloadON, Ch_DownloadON->isChecked());
    m_config.write(keys::DownloadKalvunoOnly, Ch_DownloadKalvunoOnly->isChecked());
    int result = 1;
    result = CheckFolderField(Ed_DownloadMP3, keys::Download, result);
    result = CheckFolderField(Ed_DownloadWAV, keys::DownloadWAV, result);
    result = CheckFolderField(Ed_DownloadMpeg, keys::DownloadMpeg, result);
    result = CheckFolderField(Ed_DownloadMIDI, keys::DownloadMIDI, result);

    m_targets.onTimerEnabled = Ch_OnTimerON->isChecked();
    m_config.write(keys::OnTimer_ON, m_targets.onTimerEnabled);
    OnTimerSettings &s = m_targets.onTimer;
    s.time = timeOfItems(Co_Hour->currentIndex(), Co_Minute->currentIndex());
    // checkedId is -1 when nothing is checked, and that is stored as 0, the first item.
    s.target = qMax(0, m_target->checkedId());
    s.favoriteTarget = qMax(0, m_favorite->checkedId());
    s.playlistTarget = qMax(0, m_playlist->checkedId());
    // With no item selected the name stored is empty.
    s.favorite = Co_Favorite->currentIndex() >= 0 ? Co_Favorite->currentText() : QString();
    s.playlist = Co_Playlist->currentIndex() >= 0 ? Co_Playlist->currentText() : QString();
    s.priority = Ch_Priority->isChecked();
    s.useOffTimer = Ch_UseOffTimer->isChecked();
    // With no off-timer item checked, s keeps the length it already held.
    if (m_offTimer->checkedId() >= 0)
        s.offTimer = offTimerLengthOfItem(m_offTimer->checkedId());
    // The on-timer section goes into the same file, inside the same batch.
    SaveOnTimerSettings(m_config.file(), QString::fromUtf16(keys::kOnTimer), s);

    // The substitution takes effect at once, before the commit and whether or not the folders were
    // accepted.
    setAddressSubstitution({Ed_DomainName->text(), Ed_PrivateAddress->text()});
    m_config.write(keys::DomainName, Ed_DomainName->text());
    m_config.write(keys::PrivateAddress, Ed_PrivateAddress->text());
    m_targets.browseOnPlay = Ch_Browse->isChecked();
    m_config.write(keys::Browse, m_targets.browseOnPlay);
    m_config.write(keys::Notify, Ch_Notify->isChecked());
    // Setup is written as 1 on every OK, including one that leaves the dialog open.
    m_config.write(keys::Setup, 1);
    if (!batch.commit())
        messagebox::showWriteError(this, m_config.path());
    return result != 0;
}
