#pragma once

// A label that opens an address (a web page, or a file with its program)
// when clicked, drawn blue and underlined with a pointing hand.

#include <QLabel>

#include <functional>

namespace foundation {

class TKvLinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
public:
    explicit TKvLinkLabel(QWidget *parent = nullptr);

    QString Address() const { return FAddress; }
    void SetAddress(const QString &address) { FAddress = address; }
    QString Version() const { return QStringLiteral("TKvLinkLabel v1.0"); }
    void SetVersion(const QString &) {}

    // Opens the address, then emits clicked.
    void Click();

    // How an address is opened; the desktop's handler unless set.
    std::function<void(const QString &address)> OpenAddress;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString FAddress;
};

} // namespace foundation
