#include "BrowserPage.h"

#include <QWebEngineNewWindowRequest>

using namespace kalvuno;

namespace {

NavigationKind kindOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationKind::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return NavigationKind::Other;
}

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &BrowserPage::onNewWindowRequested);
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool byUser = m_origin.userStarted(kindOf(type), isMainFrame);
    if (!isMediaLink(url.toString()))
        return true;
    emit mediaLinkFollowed(url, byUser);
    return false;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    // No page of ours for a new window: the engine then asks through
    // newWindowRequested, which carries what createWindow is not told.
    return nullptr;
}

void BrowserPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // Whether a click or a key led to window.open() (or to a link for a new
    // window) is the engine's own judgement: the renderer's transient user
    // activation, which a page's script cannot fake and which the opening
    // uses up. A watch of our own on recent input could not tell a script
    // that merely runs after an unrelated click from the click's handler.
    // A request left unanswered (no openIn) is dropped by the engine: the
    // page's window.open() gets a window that is closed at once.
    const QUrl url = request.requestedUrl();
    switch (newWindowAction(url, request.isUserInitiated())) {
    case NewWindowAction::Refuse:
        break;
    case NewWindowAction::AddMediaLink:
        emit mediaLinkFollowed(url, true);
        break;
    case NewWindowAction::OpenElsewhere:
        emit newWindowRequestedFor(url);
        break;
    }
}
