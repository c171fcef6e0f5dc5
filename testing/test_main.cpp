#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <clocale>

#if defined(__SANITIZE_THREAD__)
// glibc guards its time-zone state with a lock of its own that the thread
// sanitizer cannot see; local-time conversions on two threads are safe.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:tzset_internal\n";
}
#endif

int main(int argc, char **argv)
{
    // Tests run headless (CI has no display) unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test binaries that show pages in the embedded browser need both before the
    // application object exists; for the others they change nothing. CI runs as
    // root without a display: no sandbox (Chromium refuses it as root) and no GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The source, test and data folders are compiled in relative to the test
    // programs' folder (absolute paths would differ per clone and defeat the
    // compiler cache): work from there wherever the program is started.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QCoreApplication::setOrganizationName("Vendrel");
    QCoreApplication::setApplicationName("Corvane");
    // Qt sets LC_NUMERIC from the environment; pin the C locale so a test
    // that wants another locale sets it explicitly and restores it.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
