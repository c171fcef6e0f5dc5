// Retries, clipboard, drag start, window placement, versions, keys, browsers
// and URL encoding.

#include "foundation/proclib.h"
#include "foundation/urlencode.h"
#include "platform/KeyboardLayout.h"
#include "testing/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QMap>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;

namespace {

TEST(RunWithRetries, RetriesPlatformExceptionsOnly)
{
    int Runs = 0;
    auto Failing = [&] {
        ++Runs;
        throw std::runtime_error("locked");
    };
    QElapsedTimer Clock;
    Clock.start();
    // With the last argument false the final exception is swallowed, so the caller does not learn
    // that all three attempts failed. With true it is passed on.
    EXPECT_NO_THROW(RunWithRetries(Failing, 3, 100, false));
    EXPECT_EQ(Runs, 3);
    // Two waits of 100 ms make 200; the limit is a little lower to allow for timer precision.
    EXPECT_GE(Clock.elapsed(), 190); // two waits, none after the last attempt
    Runs = 0;
    EXPECT_THROW(RunWithRetries(Failing, 3, 1, true), std::runtime_error);
    EXPECT_EQ(Runs, 3);

    Runs = 0;
    // No attempts means the action never runs, and that is no error, even with rethrowing switched
    // on.
    RunWithRetries([&] { ++Runs; }, 0, 1, true);
    EXPECT_EQ(Runs, 0);

    Runs = 0;
    RunWithRetries(
        [&] {
            if (++Runs < 2)
                throw std::runtime_error("once");
        },
        5, 1, true);
    // The first success ends the loop; the other three attempts are not used.
    EXPECT_EQ(Runs, 2);

    Runs = 0;
    // Something thrown that is not a std::exception gets through at once, after one run, even
    // though the last argument asks for silence.
    EXPECT_THROW(RunWithRetries(
                     [&] {
                         ++Runs;
                         throw 42;
                     },
                     3, 1, false),
                 int);
    EXPECT_EQ(Runs, 1);
}

TEST(Clipboard, TextRoundTripKeepsOtherKinds)
{
    QClipboard *Clip = QGuiApplication::clipboard();
    auto *Data = new QMimeData;
    Data->setData("application/x-corvane-test", "payload");
    Data->setHtml("<b>old</b>");
    // The clipboard takes ownership of Data, so it is not deleted here.
    Clip->setMimeData(Data);

    // Writing text keeps the private format but must drop the HTML, or a program that prefers HTML
    // would still paste the old text.
    SetClipboardText(QString::fromUtf8("new text €"));
    EXPECT_EQ(GetClipboardText(), QString::fromUtf8("new text €"));
    const QMimeData *Now = Clip->mimeData();
    ASSERT_NE(Now, nullptr);
    EXPECT_EQ(Now->data("application/x-corvane-test"), "payload");
    EXPECT_FALSE(Now->hasHtml()); // an older text in another form does not come back
}

TEST(DragStart, TheThirdMoveOverASelectedItemStartsTheDrag)
{
    int Started = 0;
    // The starter only counts here. It captures a local variable, so it is taken out again at the
    // end of the test.
    SetDragStarter([&](QWidget *) { ++Started; });
    QListWidget List;
    List.addItems({"a", "b"});
    List.setCurrentRow(1);

    // The position is the same each time: it is the number of moves that counts, not the distance.
    EXPECT_FALSE(StartDragOnMouseMove(&List, Qt::LeftButton, 1, 1));
    EXPECT_FALSE(StartDragOnMouseMove(&List, Qt::LeftButton, 1, 1));
    EXPECT_TRUE(StartDragOnMouseMove(&List, Qt::LeftButton, 1, 1));
    EXPECT_EQ(Started, 1);

    // The counter starts again; without the left button nothing happens.
    EXPECT_FALSE(StartDragOnMouseMove(&List, Qt::RightButton, 1, 1));
    EXPECT_FALSE(StartDragOnMouseMove(&List, Qt::RightButton, 1, 1));
    EXPECT_FALSE(StartDragOnMouseMove(&List, Qt::RightButton, 1, 1));
    // The moves with the right button returned false but still counted, so the first one with the
    // left button starts a drag at once.
    EXPECT_TRUE(StartDragOnMouseMove(&List, Qt::LeftButton, 1, 1));

    // A widget that is not a list has no selected item to drag, so even the third move gives
    // false.
    QWidget Plain;
    for (int I = 0; I < 3; ++I)
        EXPECT_FALSE(StartDragOnMouseMove(&Plain, Qt::LeftButton, 1, 1));
    EXPECT_EQ(Started, 2);
    SetDragStarter({});
}

TEST(Translucency, SeeThroughAndBackToOpaque)
{
    QWidget Window;
    SetWindowTranslucent(&Window, true);
    // 165 of 255 is about 0.65; the tolerance leaves room for rounding in the platform.
    EXPECT_NEAR(Window.windowOpacity(), 165.0 / 255.0, 0.01);
    SetWindowTranslucent(&Window, false);
    EXPECT_DOUBLE_EQ(Window.windowOpacity(), 1.0);
    SetWindowTranslucent(nullptr, true); // nothing to do, and no crash
}

// Window placements kept in memory, as the settings store would keep them.
class MemoryStore : public TWindowPlacementStore {
public:
    // Shared by all instances, because the factory makes a new store each time and the data must
    // outlive it. The tests share it too, so one that needs an empty store clears it.
    static inline QMap<QString, QMap<QString, int>> Keys;
    // Set by OpenKey, which must succeed before any value is read or written.
    QString Current;
    bool OpenKey(const QString &Key, bool CanCreate) override
    {
        // Opening for reading fails on an unknown key, which is how loading learns that nothing
        // was saved. With CanCreate an empty key is added.
        if (!Keys.contains(Key) && !CanCreate)
            return false;
        Current = Key;
        Keys[Key];
        return true;
    }
    bool ValueExists(const QString &Name) override { return Keys[Current].contains(Name); }
    // A missing value reads as 0, so ValueExists is needed to tell it from a stored 0.
    int ReadInteger(const QString &Name) override { return Keys[Current].value(Name); }
    bool ReadBool(const QString &Name) override { return Keys[Current].value(Name) != 0; }
    void WriteInteger(const QString &Name, int Value) override { Keys[Current][Name] = Value; }
    void WriteBool(const QString &Name, bool Value) override { Keys[Current][Name] = Value; }
};

TEST(WindowPlacement, RestoresWhatWasSavedAndBringsBackStrayWindows)
{
    SetWindowPlacementStoreFactory([] { return std::make_unique<MemoryStore>(); });
    QWidget Form;
    Form.setGeometry(30, 40, 800, 500);
    SaveWindowPlacement(&Form, "Tools\\Preview");

    // Saved and restored over several sessions, the window keeps its size.
    for (int Session = 0; Session < 3; ++Session) {
        // Each round loads into a new widget and saves again, so even a small shift, such as a
        // frame counted in by mistake, would add up and show.
        QWidget Next;
        ASSERT_TRUE(LoadWindowPlacement(&Next, "Tools\\Preview"));
        EXPECT_EQ(Next.geometry(), QRect(30, 40, 800, 500));
        SaveWindowPlacement(&Next, "Tools\\Preview");
    }

    const QRect Desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Left lies far beyond the desktop, and no size is stored. The window is moved to (20, 20),
    // and the maximized state is applied all the same.
    MemoryStore::Keys["Stray"] = {
        {"Left", Desktop.width() + 3000}, {"Top", Desktop.height() - 5}, {"Maximized", 1}};
    QWidget Stray;
    ASSERT_TRUE(LoadWindowPlacement(&Stray, "Stray"));
    EXPECT_EQ(Stray.geometry().topLeft(), QPoint(20, 20));
    EXPECT_TRUE(Stray.windowState() & Qt::WindowMaximized);

    QWidget None;
    EXPECT_FALSE(LoadWindowPlacement(&None, "Never saved"));
    SetWindowPlacementStoreFactory({});
}

// A window that does not exist this run keeps its placement when the
// settings store is switched (a settings export): what was stored before is
// written to the new store; nothing stored, nothing written.
TEST(WindowPlacement, ACarriedPlacementReachesTheStoreSwitchedTo)
{
    SetWindowPlacementStoreFactory([] { return std::make_unique<MemoryStore>(); });
    MemoryStore::Keys.clear();
    MemoryStore::Keys["Tools\\Preview"] = {
        {"Left", 10}, {"Top", 20}, {"Width", 640}, {"Height", 480}, {"Maximized", 1}};
    int switched = 0;
    // The callback empties the store, so the placement has to be read before the switch and
    // written after it.
    CarryWindowPlacement("Tools\\Preview", [&] {
        ++switched;
        // The new store starts empty.
        MemoryStore::Keys.clear();
    });
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(MemoryStore::Keys.value("Tools\\Preview"),
              (QMap<QString, int>{
                  {"Left", 10}, {"Top", 20}, {"Width", 640}, {"Height", 480}, {"Maximized", 1}}));

    MemoryStore::Keys.clear();
    // The switch must run even when there is nothing to carry, and no empty key may be left
    // behind.
    CarryWindowPlacement("Never saved", [&] { ++switched; });
    EXPECT_EQ(switched, 2);
    EXPECT_FALSE(MemoryStore::Keys.contains("Never saved"));
    SetWindowPlacementStoreFactory({});
}

TEST(WindowPlacement, KeptInTheRegistryByDefault)
{
    QTemporaryDir Config;
    const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
    // Sends the default store to a temporary folder, so the test neither reads nor changes the
    // user's own settings.
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    SetWindowPlacementStoreFactory({});

    QWidget None;
    EXPECT_FALSE(LoadWindowPlacement(&None, "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\Preview"));
    QWidget Form;
    Form.setGeometry(10, 20, 640, 480);
    SaveWindowPlacement(&Form, "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\Preview");
    QWidget Next;
    EXPECT_TRUE(LoadWindowPlacement(&Next, "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\Preview"));
    EXPECT_EQ(Next.geometry(), QRect(10, 20, 640, 480));

    // A null array means the variable was not set at all, which differs from an empty one, so it
    // is removed again and not set to "".
    if (Saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", Saved);
}

TEST(Version, TextsFromTheApplicationVersion)
{
    const QString Saved = QCoreApplication::applicationVersion();
    // The third part shows only when it is not zero, appended to the second: 7.0.0 gives "7.0" and
    // 7.0.2 gives "7.02". The build number is the fourth part.
    QCoreApplication::setApplicationVersion("7.0.0.55");
    EXPECT_EQ(GetVersionText(), "7.0");
    EXPECT_EQ(GetFullVersionText(), "7.0.0.55");
    EXPECT_EQ(GetMajorVersionText(), "7.0");
    EXPECT_EQ(GetFileBuildNumber(), 55);
    QCoreApplication::setApplicationVersion("7.0.2.55");
    EXPECT_EQ(GetVersionText(), "7.02");
    EXPECT_EQ(GetMajorVersion(), 7);
    QCoreApplication::setApplicationVersion(Saved);
}

TEST(Keyboard, CharactersAndKeys)
{
    // The routines follow the keyboard layout in use: this test is about a US keyboard.
    platform::setKeyboardLayout(platform::KeyboardLayout::fromNames("us"));
    // A shifted character gives its key plus Shift, and the control character 1 is Ctrl with A.
    // The euro sign can't be typed on this layout and gives 0xFF with no modifiers.
    struct Case {
        char16_t Ch;
        quint8 Key;
        bool Shift, Ctrl, Alt;
    } Cases[] = {
        {u'a', 'A', false, false, false},   {u'A', 'A', true, false, false},
        {u'5', '5', false, false, false},   {u'%', '5', true, false, false},
        {u';', 0xBA, false, false, false},  {u'"', 0xDE, true, false, false},
        {u'\x01', 'A', false, true, false}, {u'\x20AC', 0xFF, false, false, false},
    };
    for (const Case &C : Cases) {
        bool Shift, Ctrl, Alt;
        EXPECT_EQ(CharToVirtualKey(QChar(C.Ch), Shift, Ctrl, Alt), C.Key) << int(C.Ch);
        EXPECT_EQ(Shift, C.Shift) << int(C.Ch);
        EXPECT_EQ(Ctrl, C.Ctrl) << int(C.Ch);
        EXPECT_EQ(Alt, C.Alt) << int(C.Ch);
    }
    bool Shift, Ctrl, Alt;
    // The low byte is the key and the high byte holds the modifiers: 1 is Shift, 2 Ctrl and 4 Alt,
    // so 06 means Ctrl and Alt.
    EXPECT_EQ(SplitKeyScan(0x0651, Shift, Ctrl, Alt), 0x51); // typed with AltGr
    EXPECT_TRUE(Ctrl && Alt && !Shift);

    EXPECT_EQ(VirtualKeyToText('Q'), "q");
    EXPECT_EQ(VirtualKeyToText(0x62), "2");
    EXPECT_EQ(VirtualKeyToText(0xBC), ",");
    EXPECT_EQ(VirtualKeyToText(0x70), ""); // F1 types nothing

    // On a German keyboard the key that types "z" is Z, "[" takes AltGr (Ctrl+Alt) with 8,
    // and the key right of "0" types a sharp s.
    platform::setKeyboardLayout(platform::KeyboardLayout::fromNames("de"));
    EXPECT_EQ(CharToVirtualKey(u'z', Shift, Ctrl, Alt), 'Z');
    EXPECT_FALSE(Shift || Ctrl || Alt);
    EXPECT_EQ(CharToVirtualKey(u'[', Shift, Ctrl, Alt), '8');
    EXPECT_TRUE(Ctrl && Alt && !Shift);
    EXPECT_EQ(VirtualKeyToText(0xBD), QString(QChar(0xDF)));
    // The layout is shared by the whole process, so the German one must not stay in place for
    // later tests.
    platform::setKeyboardLayout(nullptr);
}

TEST(Browsers, OtherInstalledBrowsersFromApplicationEntries)
{
    QTemporaryDir Home, System;
    // Writes the group header that each valid entry needs; the body adds the lines that differ.
    auto entry = [](const QString &Path, const QString &Body) {
        testing_support::writeFile(Path, ("[Desktop Entry]\nType=Application\n" + Body).toUtf8());
    };
    entry(Home.filePath("applications/vivaldi.desktop"),
          "Name=Vivaldi\nExec=/opt/vivaldi/vivaldi %U\nCategories=Network;WebBrowser;\n");
    entry(System.filePath("applications/vivaldi.desktop"), // hidden by the user's entry
          "Name=Old Vivaldi\nExec=/usr/bin/old %U\nCategories=WebBrowser;\n");
    // A web browser by its category, yet it does not appear in the result: the list is for the
    // other browsers.
    entry(System.filePath("applications/firefox.desktop"),
          "Name=Mozilla Firefox\nExec=firefox %u\nCategories=WebBrowser;\n");
    entry(System.filePath("applications/editor.desktop"),
          "Name=Editor\nExec=editor %F\nCategories=TextEditor;\n");
    // This entry has no browser category, only its MIME types. The list passed in already holds
    // the name Links, and that line stays as it is, with no second one added.
    entry(System.filePath("applications/links.desktop"),
          "Name=Links\nExec=links %u\nMimeType=text/html;x-scheme-handler/http;\n");
    // A different name for a command that is already listed, so it adds nothing.
    entry(System.filePath("applications/again.desktop"),
          "Name=Vivaldi Again\nExec=/opt/vivaldi/vivaldi %U\nCategories=WebBrowser;\n");
    entry(System.filePath("applications/gone.desktop"),
          "Name=Gone\nExec=gone\nHidden=true\nCategories=WebBrowser;\n");
    testing_support::writeFile(System.filePath("applications/noentry.desktop"),
                               "[Other]\nName=X\nExec=x\nCategories=WebBrowser;\n");

    const QByteArray SavedHome = qgetenv("XDG_DATA_HOME"), SavedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", Home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", System.path().toUtf8());
    // Found browsers are appended as "name=command"; entries already in the list are kept in
    // front.
    QStringList List = {"Links=elinks"};
    GetOtherInstalledBrowsers(List);
    qputenv("XDG_DATA_HOME", SavedHome);
    qputenv("XDG_DATA_DIRS", SavedDirs);

    EXPECT_EQ(List, (QStringList{"Links=elinks", "Vivaldi=/opt/vivaldi/vivaldi %U"}));
}

TEST(URLEncode, EncodesUtf8Bytes)
{
    // Letters, digits and "-", "_", ".", "~" stay as they are; everything else is written byte by
    // byte from its UTF-8 form. A space becomes %20 and not "+", and "/" is encoded too, so this
    // is for a single part of a URL and not for a whole one. The emoji is two UTF-16 units but
    // must be encoded as one character of four bytes.
    struct Case {
        QString In, Out;
    } Cases[] = {
        {"a~b c/d", "a~b%20c%2Fd"},
        {"A-Z_a.z09", "A-Z_a.z09"},
        {QString::fromUtf8("é"), "%C3%A9"},
        {QString::fromUtf8("€"), "%E2%82%AC"},
        {QString::fromUtf8("😀"), "%F0%9F%98%80"},
        {"?&=#%+", "%3F%26%3D%23%25%2B"},
        {"", ""},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(URLEncode(C.In), C.Out) << C.In.toStdString();
}

} // namespace
