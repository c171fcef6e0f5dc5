#pragma once

// Drives a real TFtpThread from a test: records every event in order with
// the thread it ran on, answers the overwrite and trust questions, and waits
// for commands to finish while the main thread processes events.

#include "ServerFixtures.h"

#include "publishing/ftp/ftpthread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

namespace publishing_tests {

struct TThreadRecorder {
    QStringList Events;
    bool AllOnMain = true;
    QStringList Errors;
    // Overwrite questions: the answer given and the names asked about.
    publishing::TFtpOverwriteAction Answer = publishing::foaOverwrite;
    bool AnswerForAll = false;
    QStringList OverwriteNames;
    // Trust questions: the answer and what was shown.
    bool Trust = false;
    QList<publishing::THostIdentity> Identities;
    // Another account's file in a safe upload: the answer and the names.
    bool InPlace = false;
    QStringList InPlaceNames, InPlaceOwners;
    qint64 LastDone = 0, LastTotal = 0;
    std::function<void(qint64 Done)> OnProgress;
    QStringList Altered;

    int Count(const QString &Event) const { return int(Events.count(Event)); }

    void Attach(publishing::TFtpThread *T)
    {
        using namespace publishing;
        const auto note = [this](const QString &Name) {
            Events << Name;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                AllOnMain = false;
        };
        T->FOnConnected = [this, note](TFtpThread *) { note("Connected"); };
        T->FOnConnectedOnce = [this, note](TFtpThread *) { note("ConnectedOnce"); };
        T->FOnDisconnected = [this, note](TFtpThread *) { note("Disconnected"); };
        T->FOnList = [this, note](TFtpThread *) { note("List"); };
        T->FOnBusy = [this, note](TFtpThread *) { note("Busy"); };
        T->FOnReady = [this, note](TFtpThread *) { note("Ready"); };
        T->FOnNeedRefresh = [this, note](TFtpThread *) { note("NeedRefresh"); };
        T->FOnFileReceived = [this, note](TFtpThread *) { note("FileReceived"); };
        T->FOnFileNotReceived = [this, note](TFtpThread *) { note("FileNotReceived"); };
        T->FOnFileSent = [this, note](TFtpThread *) { note("FileSent"); };
        T->FOnFileDeleted = [this, note](TFtpThread *) { note("FileDeleted"); };
        T->FOnError = [this, note](TFtpError, const QString &Message) {
            note("Error");
            Errors << Message;
        };
        T->FOnProgress = [this, note](qint64 Total, qint64 Done, qint64, qint64, const QString &,
                                      TFtpInfoType) {
            if (Events.isEmpty() || Events.last() != QLatin1String("Progress"))
                note("Progress");
            LastTotal = Total;
            LastDone = Done;
            if (OnProgress)
                OnProgress(Done);
        };
        T->FOnOverwrite = [this, note](const QString &Name, TFtpOverwriteAction &Action,
                                       bool &ForAll, const QString &, const QString &) {
            note("Overwrite");
            OverwriteNames << Name;
            Action = Answer;
            ForAll = AnswerForAll;
        };
        T->FOnFileAltered = [this, note](const QString &Name) {
            note("FileAltered");
            Altered << Name;
        };
        T->FOnWriteInPlace = [this, note](const QString &Name, const QString &Owner) {
            note("WriteInPlace");
            InPlaceNames << Name;
            InPlaceOwners << Owner;
            return InPlace;
        };
        T->FOnVerifyHost = [this, note](const THostIdentity &Id) {
            note("VerifyHost");
            Identities << Id;
            return Trust;
        };
    }

    // Runs Post and waits until the worker is done with it and every event
    // it raised has been handled.
    bool Run(publishing::TFtpThread *T, const std::function<void()> &Post, int TimeoutMs = 60000)
    {
        const quint64 before = T->LastPosted();
        Post();
        const quint64 mine = T->LastPosted();
        const bool done = mine > before && WaitUntil([&] { return T->Finished(mine); }, TimeoutMs);
        if (!done)
            ADD_FAILURE() << "the command did not finish; events: "
                          << Events.join(',').toStdString()
                          << "; errors: " << Errors.join(" | ").toStdString();
        return done;
    }
};

// A worker thread that is told to end (and waited for) at the end of a test.
struct TThreadHolder {
    QPointer<publishing::TFtpThread> Thread;
    TThreadHolder() : Thread(new publishing::TFtpThread) {}
    ~TThreadHolder()
    {
        if (!Thread)
            return;
        Thread->Detach();
        Thread->Abort();
        Thread->Terminate();
        WaitUntil([&] { return Thread.isNull(); }, 30000);
    }
    publishing::TFtpThread *operator->() const { return Thread; }
    publishing::TFtpThread *get() const { return Thread; }
};

// Attaches the recorder, sets the connection and connects, failing the test
// when the connection does not end up as expected.
inline void ConnectThread(TThreadHolder &T, TThreadRecorder &R,
                          const publishing::TFtpConnectionData &C, const QString &InitialDir,
                          bool ExpectConnected)
{
    R.Attach(T.get());
    T->SetConnection(C);
    T->SetInitialDirectory(InitialDir);
    ASSERT_TRUE(R.Run(T.get(), [&] { T->Connect(); }));
    ASSERT_EQ(T->Connected(), ExpectConnected) << R.Errors.join('\n').toStdString();
}

} // namespace publishing_tests
