#pragma once

// A preview engine that records what a window asks of it: loads, reloads,
// scripts and developer tools. Shared by the tests of the document window's
// preview and of the separate preview window.

#include "documents/preview/previewengine.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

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
    // In-place updates: refused at once (the window reloads), or, with
    // HoldUpdates, kept unanswered until the test answers them.
    void UpdatePage(const QString &From, const QString &To,
                    std::function<void(bool Updated)> Done) override
    {
        if (!HoldUpdates) {
            Done(false);
            return;
        }
        Updates.append({From, To, std::move(Done)});
    }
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
    struct TUpdate {
        QString From, To;
        std::function<void(bool Updated)> Done;
    };
    bool HoldUpdates = false;
    QList<TUpdate> Updates;

private:
    TPreviewBrowser FKind;
};

// Every engine the windows make from now on is a recorder; Last points at
// the newest. Refuse lists the choices that cannot be made.
inline void UseRecordingEngines(TRecordingEngine **Last, QList<TPreviewBrowser> Refuse = {})
{
    PreviewEngineFactory() = [Last, Refuse](TPreviewBrowser Kind, QWidget *Parent)
        -> std::unique_ptr<TPreviewEngine> {
        if (Refuse.contains(Kind))
            return nullptr;
        auto engine = std::make_unique<TRecordingEngine>(Kind, Parent);
        *Last = engine.get();
        return engine;
    };
}

} // namespace documents
