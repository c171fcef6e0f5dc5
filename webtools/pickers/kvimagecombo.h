#pragma once

// A drop-down list whose items each show a picture of an image list before
// their text (item N shows image N).

#include <QComboBox>
#include <QList>
#include <QPixmap>

namespace webtools {

class TKvImageCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
public:
    explicit TKvImageCombo(QWidget *Parent = nullptr);

    QString Version() const { return QStringLiteral("TKvImageCombo v1.0"); }
    // The version is the component's own: writes are ignored.
    void SetVersion(const QString &) {}

    // Rows become the images' height plus 4.
    void SetImageList(const QList<QPixmap> &Images);
    const QList<QPixmap> &ImageList() const { return FImages; }
    int ItemHeight() const { return FItemHeight; }
    // Replaces the items; the first is selected when there is one.
    void SetItems(const QStringList &Items);

private:
    QList<QPixmap> FImages;
    int FItemHeight = 0;
};

} // namespace webtools
