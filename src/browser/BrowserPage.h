#pragma once

#include "BrowserRules.h"

#include <QWebEnginePage>

class QWebEngineNewWindowRequest;

// The page of WB_Browser: every navigation, of the main frame and of frames,
// passes the media-link rule first. The program opens no pop-ups: a new
// window a page asks for is refused, taken as a media link followed, or
// handed to the desktop's browser (newWindowAction).
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

signals:
    // A media link was followed and cancelled; addEntry tells whether the
    // user asked for it, so that it becomes an entry of the playlist.
    void mediaLinkFollowed(const QUrl &url, bool addEntry);
    // After the user's click or key, the page asked for a new window showing
    // the web page url; none was opened.
    void newWindowRequestedFor(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);

    kalvuno::NavigationOrigin m_origin;
};
