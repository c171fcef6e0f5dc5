#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#if defined(__SANITIZE_THREAD__)
// glibc guards its time-zone state with a lock of its own that the thread
// sanitizer cannot see; local-time conversions on two threads are safe.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:tzset_internal\n";
}
#endif

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The headless platform says so each time a window is raised or resized to
// its hints: thousands of lines that bury the failures in a run's log.
void dropHeadlessPlatformNotes(QtMsgType Type, const QMessageLogContext &Context,
                               const QString &Message)
{
    if (Type == QtWarningMsg && Message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(Type, Context, Message);
}

// GoogleTest has chosen a shard's cases before the environments are set up;
// from then on the sharding variables would only reach the test programs a
// test starts itself (a case rerun in a child process), which would then run
// their one case or none depending on the shard.
class ForgetShard : public ::testing::Environment {
public:
    void SetUp() override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        qunsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

} // namespace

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
    // Key names follow the keyboard layout; the tests are written for a US keyboard,
    // whatever the machine's is (a test that wants another pins it).
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    qunsetenv("XKB_DEFAULT_VARIANT");
    // Each run keeps its settings, data and caches to itself, starting empty
    // as on a fresh machine: the suite runs several programs at once (and
    // other checkouts run theirs on the same machine), which otherwise read
    // and rewrite one settings file in the middle of each other's tests. A
    // case this program reruns in a child shares its parent's.
    std::optional<QTemporaryDir> privateHome;
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_HOME")) {
        privateHome.emplace(QDir::tempPath() + QStringLiteral("/corvane-tests-XXXXXX"));
        if (privateHome->isValid()) {
            const QByteArray base = QFile::encodeName(privateHome->path());
            qputenv("CORVANE_TEST_HOME", base);
            qputenv("XDG_CONFIG_HOME", base + "/config");
            qputenv("XDG_DATA_HOME", base + "/data");
            qputenv("XDG_CACHE_HOME", base + "/cache");
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_previousHandler = qInstallMessageHandler(dropHeadlessPlatformNotes);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Vendrel");
    QCoreApplication::setApplicationName("Corvane");
    // Qt sets LC_NUMERIC from the environment; pin the C locale so a test
    // that wants another locale sets it explicitly and restores it.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ForgetShard);
    return RUN_ALL_TESTS();
}
