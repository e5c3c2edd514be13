/*
 * Builds the browser's two strips: a row of flat tool buttons inside the buttons widget, and an
 * address line with a label, an edit and a Go button inside the address widget. The Go button and
 * Return in the edit both emit goClicked with the edit's text, and the Play and Browser buttons
 * are forwarded as the bar's own signals. attach() must run before updateCommands(), which reads
 * m_pane. attach() wires Back, Next, Stop and Reload straight to the pane and has the pane call
 * updateCommands() whenever its command state changes.
 */
#include "BrowserBar.h"

#include "BrowserPane.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// The one hint serves as tooltip, status-bar text and accessible name, so the three never
// disagree; the button is fixed at 24x24 around a 16x16 style icon.
QToolButton *flatButton(const char *name, QStyle::StandardPixmap glyph, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(24, 24);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAccessibleName(hint);
    return b;
}

} // namespace

// The bar is a QObject child of the buttons widget, so it is deleted along with that widget.
BrowserBar::BrowserBar(QWidget *buttons, QWidget *address)
    : QObject(buttons)
{
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(1, 0, 1, 0);
    row->setSpacing(1);
    Bu_Back = flatButton("Bu_Back", QStyle::SP_ArrowBack, tr("戻る"), buttons);
    Bu_Next = flatButton("Bu_Next", QStyle::SP_ArrowForward, tr("進む"), buttons);
    Bu_Stop = flatButton("Bu_Stop", QStyle::SP_BrowserStop, tr("中止"), buttons);
    Bu_Reload = flatButton("Bu_Reload", QStyle::SP_BrowserReload, tr("更新"), buttons);
    Bu_Play = flatButton("Bu_Play", QStyle::SP_MediaPlay, tr("このページのMP3を全て再生"), buttons);
    Bu_Browser = flatButton("Bu_Browser", QStyle::SP_DesktopIcon, tr("標準のブラウザで開く"), buttons);
    for (QToolButton *b : { Bu_Back, Bu_Next, Bu_Stop, Bu_Reload, Bu_Play, Bu_Browser })
        row->addWidget(b);
    row->addStretch(1);
    // Back, Next and Stop stay disabled until attach() reports the pane's real state.
    for (QToolButton *b : { Bu_Back, Bu_Next, Bu_Stop })
        b->setEnabled(false);

    // The box takes the width the label and the Go button leave, 8 pixels
    // from each of them and from the bar's end.
    auto *line = new QHBoxLayout(address);
    line->setContentsMargins(0, 0, 8, 0);
    line->setSpacing(8);
    auto *label = new QLabel(tr("アドレス:"), address);
    Ed_Address = new QLineEdit(address);
    Ed_Address->setObjectName(QStringLiteral("Ed_Address"));
    Ed_Address->setAccessibleName(tr("アドレス:"));
    label->setBuddy(Ed_Address);
    Bu_Go = new QPushButton(tr("移動"), address);
    Bu_Go->setObjectName(QStringLiteral("Bu_Go"));
    Bu_Go->setAccessibleName(tr("移動"));
    line->addWidget(label);
    line->addWidget(Ed_Address, 1);
    line->addWidget(Bu_Go);

    // The text is emitted as typed, with no trimming or checking here; Return in the edit does the
    // same thing below.
    connect(Bu_Go, &QPushButton::clicked, this, [this] { emit goClicked(Ed_Address->text()); });
    connect(Ed_Address, &QLineEdit::returnPressed, this, [this] { emit goClicked(Ed_Address->text()); });
    connect(Bu_Play, &QToolButton::clicked, this, &BrowserBar::playAllClicked);
    connect(Bu_Browser, &QToolButton::clicked, this, &BrowserBar::openInBrowserClicked);
}

// Clearing the pane's callback keeps the pane from calling updateCommands() on a bar that is gone.
BrowserBar::~BrowserBar()
{
    // The view may outlive the bar while the window is taken down.
    if (m_paneView)
        m_pane->onCommandStateChanged = nullptr;
}

void BrowserBar::attach(BrowserPane *pane)
{
    m_pane = pane;
    // The view is the context: its buttons do nothing once it has gone.
    QWidget *view = pane->widget();
    m_paneView = view;
    connect(Bu_Back, &QToolButton::clicked, view, [pane] { pane->goBack(); });
    connect(Bu_Next, &QToolButton::clicked, view, [pane] { pane->goForward(); });
    connect(Bu_Stop, &QToolButton::clicked, view, [pane] { pane->stopLoading(); });
    connect(Bu_Reload, &QToolButton::clicked, view, [pane] { pane->reloadPage(); });
    // This replaces any callback set before, so only one bar follows a pane's state at a time.
    pane->onCommandStateChanged = [this] { updateCommands(); };
    // Synced at once, because the pane may already be loading or have history when it is attached.
    updateCommands();
}

void BrowserBar::updateCommands()
{
    Bu_Stop->setEnabled(m_pane->isBusy());
    Bu_Back->setEnabled(m_pane->canGoBack());
    Bu_Next->setEnabled(m_pane->canGoForward());
}

void BrowserBar::showLocation(const QString &text)
{
    // Skipped while the user has the box focused, so typing is not overwritten; equal text is
    // skipped too, since setText would move the cursor.
    if (!Ed_Address->hasFocus() && Ed_Address->text() != text)
        Ed_Address->setText(text);
}
