// The main window's part in the volume: the 音量 menu with its slider and
// keys, the wheel over the control panel and over the tray icon, and what
// shows a change (the status bar for a moment, the tray icon's tooltip).
// The volume itself is the playback's; the settings file keeps it.
#include "MainWindow.h"

#include "ControlPanel.h"
#include "TrayIcon.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QWidgetAction>

using namespace kalvuno;

namespace {

constexpr int kVolumeShownMs = 2000;

QString volumeText(int percent) { return QCoreApplication::translate("TFo_Kalvuno", "音量: %1%").arg(percent); }

} // namespace

void TFo_Kalvuno::createVolumeMenu(QMenu *settings)
{
    MS_Volume = settings->addMenu(tr("音量(&V)"));
    MS_Volume->setObjectName(QStringLiteral("MS_Volume"));
    auto *sliderItem = new QWidgetAction(MS_Volume);
    // The slider keeps the menu's margins, not its edges.
    auto *sliderBox = new QWidget;
    auto *layout = new QHBoxLayout(sliderBox);
    layout->setContentsMargins(12, 6, 12, 6);
    MSV_Slider = new QSlider(Qt::Horizontal, sliderBox);
    layout->addWidget(MSV_Slider);
    MSV_Slider->setObjectName(QStringLiteral("MSV_Slider"));
    MSV_Slider->setRange(0, 100);
    MSV_Slider->setSingleStep(kVolumeStepPercent);
    MSV_Slider->setPageStep(4 * kVolumeStepPercent);
    MSV_Slider->setValue(m_playback.volumePercent());
    MSV_Slider->setAccessibleName(tr("音量"));
    sliderItem->setDefaultWidget(sliderBox);
    MS_Volume->addAction(sliderItem);
    connect(MSV_Slider, &QSlider::valueChanged, this, &TFo_Kalvuno::changeVolume);
    QAction *louder = MS_Volume->addAction(tr("大きく(&U)"));
    louder->setObjectName(QStringLiteral("MSV_Up"));
    louder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    connect(louder, &QAction::triggered, this, [this] { stepVolume(+1); });
    QAction *quieter = MS_Volume->addAction(tr("小さく(&D)"));
    quieter->setObjectName(QStringLiteral("MSV_Down"));
    quieter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    connect(quieter, &QAction::triggered, this, [this] { stepVolume(-1); });
}

void TFo_Kalvuno::connectVolumeWheels()
{
    connect(PB_Control, &ControlPanel::wheelTurned, this, &TFo_Kalvuno::stepVolume);
    connect(m_tray, &TrayIcon::wheelTurned, this, &TFo_Kalvuno::stepVolume);
}

void TFo_Kalvuno::loadVolume()
{
    m_playback.setVolumePercent(m_config->read(keys::Volume));
    showVolume(false);
}

void TFo_Kalvuno::stepVolume(int steps) { changeVolume(volumeAfterSteps(m_playback.volumePercent(), steps)); }

void TFo_Kalvuno::changeVolume(int percent)
{
    if (isClosing() || !m_playback.setVolumePercent(percent))
        return;
    showVolume(true);
    checkWrite(m_config->write(keys::Volume, m_playback.volumePercent()));
}

void TFo_Kalvuno::showVolume(bool changed)
{
    const int percent = m_playback.volumePercent();
    if (MSV_Slider) {
        const QSignalBlocker quiet(MSV_Slider);
        MSV_Slider->setValue(percent);
    }
    m_tray->setToolTip(QStringLiteral("Kalvuno\n") + volumeText(percent));
    if (changed)
        statusBar()->showMessage(volumeText(percent), kVolumeShownMs);
}
