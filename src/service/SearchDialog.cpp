/*
 * Builds the search dialog, which gathers search conditions and, when Mode is not SearchMode, a
 * favourite name, then turns them into a query on OK. conditions() and setConditions() convert
 * between the widgets and a SearchConditions value. LoadFavorite and SaveFavorite route favourite
 * files through those two. Bu_OKClick validates the name in the favourite modes and then calls
 * buildSearchQuery. Only when that succeeds does it store Query, OpenTargets and SearchMethod for
 * the caller. A 50 ms timer keeps the rank sort tied to library searches, and showEvent reads
 * Mode, so Mode must be set before the dialog is shown.
 */
#include "SearchDialog.h"

#include "ListName.h"

#include "MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace kalvuno;

namespace {

// Sets the object name, and sets the tooltip, status tip and accessible name only when their
// strings are non-empty. It returns the same pointer, so a widget is created and named in one
// expression.
template <class W> W *named(W *widget, const char *name, const QString &hint = QString(), const QString &accessible = QString())
{
    widget->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    }
    if (!accessible.isEmpty())
        widget->setAccessibleName(accessible);
    return widget;
}

// A line edit whose label names it for screen readers too.
QLineEdit *edit(const char *name, const QString &label, const QString &hint, int maxLength)
{
    // The visible label doubles as the accessible name. A maxLength of 0 or below keeps
    // QLineEdit's own default limit.
    auto *e = named(new QLineEdit, name, hint, label);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

TFo_Search::TFo_Search(const QString &favoritesFolder, QWidget *parent) : QDialog(parent), m_favoritesFolder(favoritesFolder)
{
    setObjectName(QStringLiteral("Fo_Search"));
    setWindowTitle(tr("検索"));
    setAccessibleName(tr("検索"));

    La_Name = named(new QLabel(tr("お気に入り名：")), "La_Name");
    Ed_Name = edit("Ed_Name", tr("お気に入り名："), QString(), 0);
    Ed_Name->setText(tr("新規お気に入り"));
    La_Name->setBuddy(Ed_Name);
    Be_Bevel = named(new QFrame, "Be_Bevel");
    Be_Bevel->setFrameShape(QFrame::HLine);
    Be_Bevel->setFrameShadow(QFrame::Sunken);

    GB_SearchType = named(new QGroupBox(tr("検索方法：")), "GB_SearchType");
    Ra_Clear = named(new QRadioButton(tr("新規検索")), "Ra_Clear");
    Ra_Add = named(new QRadioButton(tr("追加検索")), "Ra_Add");
    // The group box's layout makes both buttons its children, so Qt's auto-exclusivity among
    // sibling radio buttons turns them into a single choice.
    Ra_Clear->setChecked(true);
    auto *typeLayout = new QHBoxLayout(GB_SearchType);
    typeLayout->addWidget(Ra_Clear);
    typeLayout->addWidget(Ra_Add);

    Co_Target = named(new QComboBox, "Co_Target", tr("検索するコンテンツの種類を選択します"),
                      tr("検索対象:"));
    for (const char16_t *t : kTargets)
        Co_Target->addItem(QString::fromUtf16(t));
    Co_Target->setCurrentIndex(-1); // nothing chosen at first
    Ch_Kalvuno = named(new QCheckBox(QStringLiteral("Kalvuno")), "Ch_Kalvuno", tr("Kalvunoのライブラリから検索します"));
    Ch_Kalvuno->setChecked(true);
    Ch_Web = named(new QCheckBox(QStringLiteral("Web")), "Ch_Web", tr("インターネット全体から検索します"));

    Ed_Artist = edit("Ed_Artist", tr("アーティスト名:"),
                     tr("アーティストの名前に含まれる文字列を入力します。指定しない場合は全てのアーティストが対象になります。"), 32);
    Ed_Title = edit("Ed_Title", tr("曲名:"),
                    tr("曲名に含まれる文字列を入力します。指定しない場合は全ての曲が対象になります。"), 32);
    Ed_Genre = edit("Ed_Genre", tr("ジャンル:"),
                    tr("ジャンルに含まれる文字列を入力します。指定しない場合は全てのジャンルが対象になります。"), 32);

    Ra_Random = named(new QRadioButton(tr("ランダム")), "Ra_Random", tr("条件に当てはまる曲をランダムに選曲します"));
    Ra_New = named(new QRadioButton(tr("新着順")), "Ra_New", tr("条件に当てはまる曲を新着順に選曲します"));
    Ra_Rank = named(new QRadioButton(tr("ランク順")), "Ra_Rank");
    Ra_Random->setChecked(true);
    // An explicit group keeps the three sort choices exclusive among themselves, whatever widget
    // ends up as their parent.
    auto *sortGroup = new QButtonGroup(this);
    for (QRadioButton *r : {Ra_Random, Ra_New, Ra_Rank})
        sortGroup->addButton(r);
    Co_Rank = named(new QComboBox, "Co_Rank", QString(), tr("ランク順"));
    Co_Rank->addItem(tr("最新"));
    // Index 0 is the latest ranking and index w is w weeks back, giving indices 0 to 7;
    // conditions() reports this index as rank.
    for (int w = 1; w <= 7; ++w)
        Co_Rank->addItem(tr("%n週間前", nullptr, w));

    SE_Max = named(new QSpinBox, "SE_Max", tr("作成するプレイリストの最大の曲数を指定します（最大100曲）"),
                   tr("最大件数:"));
    SE_Max->setRange(0, 100);
    SE_Max->setValue(10);

    Bu_OK = named(new QPushButton(QStringLiteral("OK")), "Bu_OK", QString(), QStringLiteral("OK"));
    Bu_OK->setDefault(true);
    Bu_Cancel = named(new QPushButton(tr("キャンセル")), "Bu_Cancel", tr("キャンセルします"));

    auto *targets = new QHBoxLayout;
    targets->addWidget(Co_Target);
    targets->addWidget(Ch_Kalvuno);
    targets->addWidget(Ch_Web);
    auto *sorts = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Ra_Random, Ra_New, Ra_Rank, Co_Rank})
        sorts->addWidget(w);
    auto *form = new QFormLayout;
    form->addRow(La_Name, Ed_Name);
    form->addRow(Be_Bevel);
    form->addRow(GB_SearchType);
    form->addRow(tr("検索対象:"), targets);
    form->addRow(tr("アーティスト名:"), Ed_Artist);
    form->addRow(tr("曲名:"), Ed_Title);
    form->addRow(tr("ジャンル:"), Ed_Genre);
    form->addRow(tr("ソート順:"), sorts);
    form->addRow(tr("最大件数:"), SE_Max);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Bu_OK);
    buttons->addWidget(Bu_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The fixed size follows the layout's size hint, so hiding the name rows in showEvent also
    // shrinks the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The dialog closes only when Bu_OKClick succeeds; on failure it stays open for the user to
    // correct.
    connect(Bu_OK, &QPushButton::clicked, this, [this] {
        if (Bu_OKClick())
            accept();
    });
    connect(Bu_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The timer polls every 50 ms instead of reacting to each toggle, and it runs for the dialog's
    // whole life.
    Ti_Check = new QTimer(this);
    Ti_Check->setObjectName(QStringLiteral("Ti_Check"));
    Ti_Check->setInterval(50);
    connect(Ti_Check, &QTimer::timeout, this, &TFo_Search::Ti_CheckTimer);
    Ti_Check->start();
    // This immediate call sets Co_Rank's state before the first tick. With Ra_Random checked at
    // start, Co_Rank begins disabled.
    Ti_CheckTimer();
}

void TFo_Search::showEvent(QShowEvent *event)
{
    // Every mode other than SearchMode is a favourite mode: the name rows are shown and the
    // new/add choice is hidden.
    const bool favorite = Mode != SearchMode;
    GB_SearchType->setVisible(!favorite);
    for (QWidget *w : std::initializer_list<QWidget *>{La_Name, Ed_Name, Be_Bevel})
        w->setVisible(favorite);
    // An index below zero, for example after setConditions with a rank of -1, falls back to the
    // first entry.
    if (Co_Rank->currentIndex() < 0)
        Co_Rank->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TFo_Search::Ti_CheckTimer()
{
    // Rank order exists for library searches only.
    if (Ra_Rank->isChecked() && !Ch_Kalvuno->isChecked())
        Ra_Random->setChecked(true);
    // Example: Ra_Rank is checked and Kalvuno is ticked, so Co_Rank is enabled. Unticking Kalvuno
    // moves the choice to Ra_Random and disables Co_Rank.
    const bool rank = Ra_Rank->isChecked() && Ch_Kalvuno->isChecked();
    if (Co_Rank->isEnabled() != rank)
        Co_Rank->setEnabled(rank);
}

SearchConditions TFo_Search::conditions() const
{
    SearchConditions c;
    c.name = Ed_Name->text();
    c.clear = Ra_Clear->isChecked();
    c.target = Co_Target->currentIndex();
    c.library = Ch_Kalvuno->isChecked();
    c.web = Ch_Web->isChecked();
    c.artist = Ed_Artist->text();
    c.title = Ed_Title->text();
    c.genre = Ed_Genre->text();
    // Sort is 0 for random, 1 for newest and 2 for rank. Rank is the fallback when neither of the
    // first two is checked.
    c.sort = Ra_Random->isChecked() ? 0 : Ra_New->isChecked() ? 1 : 2;
    // A combo index of -1 is reported as 0.
    c.rank = std::max(0, Co_Rank->currentIndex());
    c.max = SE_Max->value();
    return c;
}

void TFo_Search::setConditions(const SearchConditions &c)
{
    Ed_Name->setText(c.name);
    (c.clear ? Ra_Clear : Ra_Add)->setChecked(true);
    Co_Target->setCurrentIndex(c.target);
    Ch_Kalvuno->setChecked(c.library);
    Ch_Web->setChecked(c.web);
    // Texts from a file may be longer than the dialog lets one type; keep them.
    for (auto [e, text] : {std::pair{Ed_Artist, c.artist}, std::pair{Ed_Title, c.title}, std::pair{Ed_Genre, c.genre}}) {
        // Example: a 40-character artist raises the limit to 40, while a 10-character one keeps
        // the limit at 32. Without this, setText would cut the text at the limit.
        e->setMaxLength(std::max(32, int(text.size())));
        e->setText(text);
    }
    (c.sort == 1 ? Ra_New : c.sort == 2 ? Ra_Rank : Ra_Random)->setChecked(true);
    Co_Rank->setCurrentIndex(c.rank);
    // QSpinBox clamps values outside 0 to 100.
    SE_Max->setValue(c.max);
}

void TFo_Search::LoadFavorite(const QString &file)
{
    // The favourite's own name and new/add choice are replaced with the dialog's current ones
    // before the widgets are filled. The query is then rebuilt. A failed build leaves Query,
    // OpenTargets and SearchMethod as they were.
    SearchConditions c = loadFavorite(file);
    c.name = Ed_Name->text();
    c.clear = Ra_Clear->isChecked();
    setConditions(c);
    Bu_OKClick();
}

bool TFo_Search::SaveFavorite(const QString &file) const { return saveFavorite(file, conditions()); }

bool TFo_Search::Bu_OKClick()
{
    if (Mode != SearchMode) {
        const QString name = Ed_Name->text();
        // The folder is joined directly to the name, so it must end with a separator for this path
        // to be right.
        const bool exists = QFile::exists(m_favoritesFolder + name + QStringLiteral(".fvr"));
        // The checks run in order: empty name, unusable characters, then clashes with an existing
        // file.
        if (name.isEmpty()) {
            Ed_Name->setFocus();
            messagebox::show(this, QMessageBox::Warning, tr("お気に入り名を入力してください"));
            return false;
        }
        if (!kalvuno::isUsableListName(name)) {
            Ed_Name->setFocus();
            messagebox::show(this, QMessageBox::Warning, kalvuno::unusableNameMessage());
            return false;
        }
        // A new favourite may replace an existing one only after the user confirms. Cancel keeps
        // the dialog open with focus on the name.
        if (Mode == NewFavorite && exists
            && messagebox::show(this, QMessageBox::Question,
                                tr("指定された名前のお気に入りは既に存在します。\r上書きしますか？"),
                                QMessageBox::Ok | QMessageBox::Cancel)
                != QMessageBox::Ok) {
            Ed_Name->setFocus();
            return false;
        }
        // When editing, keeping FormerName is allowed, but renaming onto another existing
        // favourite is refused.
        if (Mode == EditFavorite && name != FormerName && exists) {
            Ed_Name->setFocus();
            messagebox::show(this, QMessageBox::Warning, tr("指定された名前のお気に入りは既に存在します。"));
            return false;
        }
    }
    BuiltQuery built;
    // On failure the stored query fields are left untouched.
    if (!buildSearchQuery(conditions(), built)) {
        messagebox::show(this, QMessageBox::Warning, tr("検索対象がありません。"));
        return false;
    }
    Query = built.query;
    OpenTargets = built.openTargets;
    SearchMethod = built.searchMethod;
    return true;
}
