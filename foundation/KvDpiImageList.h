#pragma once

// An image list with no pictures of its own: it is given lists drawn for
// 100 %, 150 %, 200 % and 300 % scaling, picks the one that fits the screen,
// and shows that list's pictures under its own name. Shortly after it is
// made it points every control of its owner that refers to it straight at
// the chosen list.

#include "foundation/KvImageList.h"

#include <QPointer>
#include <QString>

namespace foundation {

class TKvDpiImageList : public TCustomImageList {
    Q_OBJECT
    Q_PROPERTY(foundation::TCustomImageList *Images100 READ Images100 WRITE SetImages100)
    Q_PROPERTY(foundation::TCustomImageList *Images150 READ Images150 WRITE SetImages150)
    Q_PROPERTY(foundation::TCustomImageList *Images200 READ Images200 WRITE SetImages200)
    Q_PROPERTY(foundation::TCustomImageList *Images300 READ Images300 WRITE SetImages300)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
public:
    explicit TKvDpiImageList(QObject *owner = nullptr);
    ~TKvDpiImageList() override;

    TCustomImageList *Images100() const { return FImages100; }
    TCustomImageList *Images150() const { return FImages150; }
    TCustomImageList *Images200() const { return FImages200; }
    TCustomImageList *Images300() const { return FImages300; }
    void SetImages100(TCustomImageList *list) { SetSource(FImages100, list); }
    void SetImages150(TCustomImageList *list) { SetSource(FImages150, list); }
    void SetImages200(TCustomImageList *list) { SetSource(FImages200, list); }
    void SetImages300(TCustomImageList *list) { SetSource(FImages300, list); }
    QString Version() const { return {}; }
    void SetVersion(const QString &) {}

    // The source list in use; null when none fits.
    TCustomImageList *ChosenSource() const { return FChosen; }

    int Width() const override;
    int Height() const override;
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    int Count() const override;
    QPixmap Pixmap(int index) const override;
    QPoint HotSpot() const override;
    // Both reach the chosen source: assigning to this list changes the source.
    void Assign(const TCustomImageList &source) override;
    void AssignTo(TCustomImageList &dest) const override;

    // Points every property declared as TCustomImageList* of every object
    // under owner that holds this list at the chosen source (or at nothing).
    void ChangeImageListsForAllComponents(QObject *owner);

    // The screen's pixels per inch: logical DPI times the device pixel ratio,
    // or the value forced here (0 lifts it; tests and a scaling option use it).
    static int ScreenPixelsPerInch();
    static void SetPixelsPerInchOverride(int ppi);

    // Makes the choice again (after a screen change, say).
    void Choose();

private:
    void SetSource(QPointer<TCustomImageList> &slot, TCustomImageList *list);
    void SourceDestroyed(QObject *source);

    QPointer<TCustomImageList> FImages100;
    QPointer<TCustomImageList> FImages150;
    QPointer<TCustomImageList> FImages200;
    QPointer<TCustomImageList> FImages300;
    QPointer<TCustomImageList> FChosen;
    bool FHadChoice = false;
};

} // namespace foundation
