/*
 * Keeps the information panel's state. setTexts() stores the entry, reads the rank chart, decides
 * whether Home is usable and refreshes the hint. The mouse methods run a two-state machine. Idle
 * tracks the hover over the Home circle and the hint that goes with it. HomeHeld is entered by a
 * left press on the enabled button and tracks only whether the pointer is still on it. A left
 * release in that state yields the address. Each method reports whether anything shown changed.
 */
#include "InformationPanelRules.h"

#include "HttpTransport.h"
#include "TextCodec.h"

namespace kalvuno {

namespace {

qsizetype interfaceBytes(const QString &text)
{
    const auto bytes = encodeCp932(text);
    // When the text cannot be encoded, its UTF-8 byte count is used instead.
    return bytes ? bytes->size() : text.toUtf8().size();
}

} // namespace

void InformationPanelRules::setTexts(const EntryInfo &info)
{
    m_info = info;
    if (m_info.playCount == u"0")
        m_info.playCount = QStringLiteral("--");
    m_chart = RankChart::read(m_info.rank);
    // An address of 10 bytes or fewer leaves Home disabled. An 11-byte address enables it.
    m_homeEnabled = interfaceBytes(m_info.home) > kHomeMinBytes;
    // The address in a hint that is showing belongs to the new entry now.
    updateHint();
}

QString InformationPanelRules::value(int i) const
{
    switch (i) {
    case 0:
        return m_info.artist;
    case 1:
        return m_info.title;
    case 2:
        return m_info.genre;
    case 3:
        return m_info.playCount;
    default:
        return QString();
    }
}

bool InformationPanelRules::onHome(int x, int y)
{
    const long long dx = static_cast<long long>(x) - kHomeCentreX;
    const long long dy = static_cast<long long>(y) - kHomeCentreY;
    // Strictly inside the circle: (175, 17) gives 144, which is not less than 144, so that point
    // is outside.
    return dx * dx + dy * dy < kHomeRadius * kHomeRadius;
}

void InformationPanelRules::updateHint()
{
    if (!m_hover) {
        m_hint = QCoreApplication::translate("InformationPanel", kInformationHintSource);
        return;
    }
    m_hint = QCoreApplication::translate("InformationPanel", kHomeHintSource);
    if (!m_info.home.isEmpty())
        m_hint += u'\r' + m_info.home;
}

int InformationPanelRules::homeIcon() const
{
    if (!m_homeEnabled)
        return 3;
    return m_hover ? 11 : 7;
}

bool InformationPanelRules::mouseMove(int x, int y)
{
    const bool inside = onHome(x, y);
    // During a hold, the hover stays as it was, and only the pressed look follows the pointer.
    if (m_mode == HomeHeld) {
        if (inside == m_pressed)
            return false;
        m_pressed = inside;
        return true;
    }
    if (inside == m_hover)
        return false;
    m_hover = inside;
    updateHint();
    return true;
}

bool InformationPanelRules::mouseDown(bool leftButton, int x, int y)
{
    if (!leftButton || m_mode != Idle)
        return false;
    // The hover is brought to the press point first. If no hold starts, only that change is
    // reported.
    const bool hoverChanged = mouseMove(x, y);
    if (!m_hover || !m_homeEnabled)
        return hoverChanged;
    m_mode = HomeHeld;
    m_pressed = true;
    return true;
}

bool InformationPanelRules::mouseUp(bool leftButton, int x, int y, QString &navigateTo)
{
    navigateTo.clear();
    if (!leftButton || m_mode == Idle)
        return false;
    // While still held, this updates m_pressed from the release point, so a release off the button
    // gives no address.
    mouseMove(x, y);
    if (m_pressed) {
        m_pressed = false;
        navigateTo = homeAddress();
    }
    m_mode = Idle;
    // The mode is now Idle, so this call updates the hover and the hint. Its result is not needed,
    // since the method already reports a change.
    mouseMove(x, y); // the hover is the pointer's again
    return true;
}

QString InformationPanelRules::homeAddress() const
{
    if (interfaceBytes(m_info.home) <= kHomeMinBytes)
        return QString();
    QString address = m_info.home;
    SubstituteAddress(address);
    // The cap counts UTF-16 units of the substituted address.
    return address.left(kHomeAddressCap);
}

bool InformationPanelRules::releaseLost()
{
    if (m_mode == Idle)
        return false;
    m_mode = Idle;
    m_pressed = false;
    return true;
}

// Acts only while no press is held, and changes no state.
QString InformationPanelRules::click() { return m_mode == Idle && m_homeEnabled ? homeAddress() : QString(); }

} // namespace kalvuno
