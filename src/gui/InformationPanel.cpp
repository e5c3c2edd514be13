/*
 * Qt widget for the information panel. It forwards mouse and focus events, converted to panel
 * pixels, to an InformationPanelRules instance, and it repaints from an InformationPanelPainter
 * only when the rules report a change. Build() must run before anything is drawn. It renders the
 * painter's surfaces, which are rebuilt whenever the widget's size or the screen's scale no longer
 * matches them. changed() keeps the tooltip, status tip and hintChanged signal in step with the
 * rules' hint, and go() hands a non-empty address to the navigate callback.
 */
#include "InformationPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace kalvuno;

namespace {

constexpr char kHomeName[] = QT_TRANSLATE_NOOP("InformationPanel", "ホームページ");

} // namespace

InformationPanel::InformationPanel(QWidget *parent) : QWidget(parent), m_hint(m_rules.hint())
{
    setObjectName(QStringLiteral("PB_Information"));
    setToolTip(m_hint);
    setStatusTip(m_hint);
    setAccessibleName(m_hint);
    setFixedHeight(185);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    VirtualButtons::installAccessibility(this);
}

void InformationPanel::Build()
{
    // Repeated calls do nothing, so the surfaces are built once unless a resize or a scale change
    // rebuilds them.
    if (m_built)
        return;
    m_built = true;
    buildSurfaces();
    fitTexts();
    update();
}

void InformationPanel::buildSurfaces()
{
    // The width is at least 1, so the painter never gets a zero-width surface.
    m_painter.build(std::max(width(), 1), height(), PanelColours::fromPalette(QApplication::palette()),
                    panelScale(devicePixelRatioF()));
}

// From now on, paintEvent draws nothing and changed() never schedules a repaint.
void InformationPanel::setClosing() { m_closing = true; }

void InformationPanel::setTexts(const EntryInfo &info)
{
    m_rules.setTexts(info);
    // The values are cut to their boxes here, so setTexts needs no built surfaces.
    fitTexts();
    changed(true);
}

void InformationPanel::fitTexts()
{
    // Measured once per entry, not on every repaint.
    for (int i = 0; i < 4; ++i)
        m_view.values[size_t(i)] = m_painter.fitted(m_rules.value(i));
    m_view.chart = m_rules.rankChart();
}

void InformationPanel::changed(bool repaint)
{
    // The hint is compared on every call, so any rules method that changed it is picked up here.
    if (m_rules.hint() != m_hint) {
        m_hint = m_rules.hint();
        // A tooltip shows the address on a line of its own; the status bar has one line.
        setToolTip(QString(m_hint).replace(u'\r', u'\n'));
        setStatusTip(QString(m_hint).replace(u'\r', u' '));
        emit hintChanged(m_hint);
    }
    if (repaint && m_built && !m_closing)
        update();
}

void InformationPanel::paintEvent(QPaintEvent *)
{
    if (!m_built || m_closing)
        return;
    // Moved to a screen of another scale: the pixels are drawn anew for it.
    if (panelScale(devicePixelRatioF()) != m_painter.scale())
        buildSurfaces();
    // The icon and press state are read fresh on each paint, while the values and chart come from
    // the last fitTexts.
    m_view.homeIcon = m_rules.homeIcon();
    m_view.homePressed = m_rules.pressed();
    QPainter painter(this);
    m_painter.paint(m_view).drawOn(painter, 0, 0);
}

void InformationPanel::resizeEvent(QResizeEvent *)
{
    // Before Build() there are no surfaces, so a resize leaves them unbuilt.
    if (m_built && (width() != m_painter.width() || height() != m_painter.height()))
        buildSurfaces();
}

void InformationPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = panelPixel(event->position());
    bool repaint = false;
    // A held press with the left button no longer down means the release was delivered elsewhere.
    if (m_rules.mode() != InformationPanelRules::Idle && !(event->buttons() & Qt::LeftButton))
        repaint = m_rules.releaseLost(); // its release went elsewhere
    // mouseMove is placed first so that it runs even when repaint is already true.
    repaint = m_rules.mouseMove(p.x(), p.y()) || repaint;
    changed(repaint);
}

void InformationPanel::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = panelPixel(event->position());
    bool repaint = false;
    // A new left press during a hold means the earlier release was lost, so that hold ends first.
    if (event->button() == Qt::LeftButton && m_rules.mode() != InformationPanelRules::Idle)
        repaint = m_rules.releaseLost();
    repaint = m_rules.mouseDown(event->button() == Qt::LeftButton, p.x(), p.y()) || repaint;
    changed(repaint);
}

void InformationPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = panelPixel(event->position());
    QString url;
    // mouseUp clears url unless it gives an address, and go() ignores an empty one.
    changed(m_rules.mouseUp(event->button() == Qt::LeftButton, p.x(), p.y(), url));
    go(url);
}

void InformationPanel::leaveEvent(QEvent *)
{
    // While the button is held, leaving keeps the hold. When idle, (-1, -1) lies outside the Home
    // circle and clears the hover.
    if (m_rules.mode() == InformationPanelRules::Idle)
        changed(m_rules.mouseMove(-1, -1));
}

bool InformationPanel::event(QEvent *event)
{
    // After any of these events, the press's release may never arrive.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
        changed(m_rules.releaseLost());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void InformationPanel::go(const QString &url)
{
    if (!url.isEmpty() && navigate)
        navigate(url);
}

QString InformationPanel::virtualButtonName(int) const { return tr(kHomeName); }

QRect InformationPanel::virtualButtonRect(int) const
{
    // The square bounding the Home circle, in panel pixels.
    return QRect(kHomeCentreX - kHomeRadius, kHomeCentreY - kHomeRadius, 2 * kHomeRadius, 2 * kHomeRadius);
}

// click() gives an address only while idle and enabled, and it changes no state.
void InformationPanel::pressVirtualButton(int) { go(m_rules.click()); }
