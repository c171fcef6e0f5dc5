#pragma once

// A preview engine that records what a window asks of it: loads, reloads,
// scripts and developer tools. Shared by the tests of the document window's
// preview and of the separate preview window.

#include "documents/preview/previewengine.h"

#include <QStringList>
#include <QWidget>

namespace documents {

class TRecordingEngine : public QWidget, public TPreviewEngine {
public:
    TRecordingEngine(TPreviewBrowser Kind, QWidget *Parent) : QWidget(Parent), FKind(Kind) {}
    TPreviewBrowser Kind() const override { return FKind; }
    QWidget *Widget() override { return this; }
    void Navigate(const QString &Address, bool SaveScroll) override
    {
        Log << (SaveScroll ? QStringLiteral("navigate+scroll ") : QStringLiteral("navigate ")) +
                   Address;
        Shown = PreviewUrl(Address).toString();
    }
    void Reload() override { Log << QStringLiteral("reload"); }
    QString Url() const override { return Shown; }
    void RunScript(const QString &Script) override { Scripts << Script; }
    int ZoomStep() const override { return 0; }
    void SetZoomStep(int) override {}
    void ShowDevTools(QWidget *Container, const QPoint *) override
    {
        Log << (Container ? QStringLiteral("tools beside") : QStringLiteral("tools window"));
    }
    void HideDevTools() override {}

    QStringList Log;
    QStringList Scripts;
    QString Shown;

private:
    TPreviewBrowser FKind;
};

} // namespace documents
