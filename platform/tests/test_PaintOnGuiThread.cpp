#include "platform/PaintOnGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Qt's painter asks the pool itself (from inside Qt's own library) whether to
// split the work: a pool whose every thread is held shows whether it still does.
// Were the fill split, it would wait for the pool until the threads are let go.
TEST(PaintOnGuiThread, TallPaintingOnTheGuiThreadDoesNotWaitForABusyPool)
{
    ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    platform::keepPaintingOnGuiThread();
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started, held;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            held.acquire();
        });
    started.acquire(threads);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        held.release(threads);
    });

    QImage image(40, 3000, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QElapsedTimer t;
    t.start();
    {
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 40, 0);
        gradient.setColorAt(0, QColor(200, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 200));
        p.fillRect(QRect(0, 0, 30, 3000), gradient);
        p.setPen(QColor(0, 160, 0));
        p.drawLine(35, 0, 35, 2999);
        p.fillRect(QRect(0, 1000, 40, 1500), QColor(0, 0, 0, 128));
    }
    const qint64 ms = t.elapsed();
    letGo.join();
    pool->waitForDone();
    EXPECT_LT(ms, 1500) << "the painting waited for the pool's threads";
    // And it was painted, every row of it.
    EXPECT_EQ(image.pixelColor(35, 2999), QColor(0, 160, 0));
    EXPECT_EQ(image.pixelColor(35, 0), QColor(0, 160, 0));
    EXPECT_GT(image.pixelColor(1, 10).red(), 150);
    EXPECT_LT(image.pixelColor(1, 1200).red(), 150); // under the half-black band
    EXPECT_EQ(image.pixelColor(38, 2600), QColor(Qt::white));
}

TEST(PaintOnGuiThread, OnlyTheGuiThreadCountsAsThePoolsOwn)
{
    platform::keepPaintingOnGuiThread();
    QThreadPool *pool = QThreadPool::globalInstance();
    EXPECT_TRUE(pool->contains(QThread::currentThread()));
    // Another pool does not take the GUI thread for one of its own.
    QThreadPool other;
    EXPECT_FALSE(other.contains(QThread::currentThread()));
    // A pool's own threads still answer as Qt answers.
    bool insideOwn = false, insideOther = true;
    pool->start([&] {
        insideOwn = pool->contains(QThread::currentThread());
        insideOther = other.contains(QThread::currentThread());
    });
    pool->waitForDone();
    EXPECT_TRUE(insideOwn);
    EXPECT_FALSE(insideOther);
    // A thread of no pool is none of the pool's.
    bool plain = true;
    std::thread([&] { plain = pool->contains(QThread::currentThread()); }).join();
    EXPECT_FALSE(plain);
}
