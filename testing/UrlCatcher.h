#pragma once

// Takes the addresses the program hands to the desktop (QDesktopServices::setUrlHandler
// with "open"), so tests see what would have opened without starting a browser.

#include <QList>
#include <QObject>
#include <QUrl>

namespace testing_support {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace testing_support
