/*
 * Asks for a playlist name and, on OK, turns it into the path of that playlist's file in the given
 * folder, left in TargetPath. The typed name is clipped as it changes. Mode and OldName decide how
 * an existing file of that name is treated. OK accepts only when Bu_OKClick passes; otherwise the
 * dialog stays open with focus back on the name field.
 */
#include "PlaylistNameDialog.h"

#include "ListName.h"
#include "MessageBox.h"
#include "SavedLists.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kalvuno;

// The name is appended straight to m_folder, so the folder string must already end with its
// separator.
TFo_PLName::TFo_PLName(const QString &playlistsFolder, QWidget *parent) : QDialog(parent), m_folder(playlistsFolder)
{
    setObjectName(QStringLiteral("Fo_PLName"));
    setWindowTitle(tr("プレイリスト"));
    Label1 = new QLabel(tr("名前："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Ed_Name = new QLineEdit(tr("新規プレイリスト"), this);
    Ed_Name->setObjectName(QStringLiteral("Ed_Name"));
    Ed_Name->setAccessibleName(tr("名前："));
    Label1->setBuddy(Ed_Name);
    // The name is held to what 32 bytes of CP932 can hold.
    connect(Ed_Name, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Setting the fitted text emits textChanged again, but that text already fits, so the
        // handler stops after one round.
        const QString fitted = fitToCp932Bytes(text, kPlaylistNameBytes);
        if (fitted != text)
            Ed_Name->setText(fitted);
    });
    Bu_OK = new QPushButton(QStringLiteral("OK"), this);
    Bu_OK->setObjectName(QStringLiteral("Bu_OK"));
    Bu_OK->setDefault(true);
    Bu_Cancel = new QPushButton(tr("キャンセル"), this);
    Bu_Cancel->setObjectName(QStringLiteral("Bu_Cancel"));
    Bu_Cancel->setToolTip(tr("キャンセルします"));
    Bu_Cancel->setStatusTip(Bu_Cancel->toolTip());
    // A failed check keeps the dialog open; Bu_OKClick has already shown why.
    connect(Bu_OK, &QPushButton::clicked, this, [this] {
        if (Bu_OKClick())
            accept();
    });
    connect(Bu_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Label1);
    nameRow->addWidget(Ed_Name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Bu_OK);
    buttons->addWidget(Bu_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    // At least 280 px wide; the size is fixed, so the dialog cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

// An unusable name gets a warning. A new name that matches an existing file asks whether to
// overwrite, and Cancel keeps the dialog. A rename onto another existing playlist is refused.
// Renaming to the unchanged OldName passes even though its file exists.
bool TFo_PLName::Bu_OKClick()
{
    const QString name = Ed_Name->text();
    if (!isUsableListName(name)) {
        Ed_Name->setFocus();
        messagebox::show(this, QMessageBox::Warning, unusableNameMessage());
        return false;
    }
    // TargetPath is set before the checks below, so it holds the last tried path even when false
    // is returned.
    TargetPath = m_folder + name + QString::fromUtf16(kPlaylistSuffix);
    const bool exists = QFile::exists(TargetPath);
    if (Mode == NewName && exists
        && messagebox::show(this, QMessageBox::Question,
                            tr("指定された名前のプレイリストは既に存在します。\r上書きしますか？"),
                            QMessageBox::Ok | QMessageBox::Cancel, windowTitle())
               != QMessageBox::Ok) {
        Ed_Name->setFocus();
        return false;
    }
    if (Mode == Rename && name != OldName && exists) {
        messagebox::show(this, QMessageBox::Warning, tr("指定された名前のプレイリストは既に存在します。"));
        Ed_Name->setFocus();
        return false;
    }
    return true;
}
