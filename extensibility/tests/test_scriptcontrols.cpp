// The window controls and helper classes plug-ins build their panels with:
// edits and rich edits on a dock panel, tree views, string lists saved in
// each encoding, the open dialog and image lists.

#include "PluginFixture.h"

#include "extensibility/objectmodel/scriptcontrols.h"
#include "extensibility/objectmodel/scriptgraphics.h"

#include <QBuffer>
#include <QDataStream>
#include <QDockWidget>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

using namespace extensibility;

namespace {

class ScriptControls : public PluginFixture {
protected:
    static QString eval(TPluginScript *Ps, const QString &Code) { return evalIn(Ps, Code); }
    // A file that cannot be opened gives an empty array, which differs from each of the byte
    // strings the tests expect.
    static QByteArray bytesOf(const QString &File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Loads a whole plug-in from a folder, with its settings and Pascal source, and then looks at the
// same memo from three sides: the Qt widget, the plug-in's own functions and script code run in
// its engine.
TEST_F(ScriptControls, APascalPluginsMemoSitsOnItsPanelAndGoesWithIt)
{
    // Written as a PascalScript user would: GetCaretPos hands back var parameters.
    const QString folder = plugin("memo", "name=Memo\nenabled=1\nentry=init.pas\n",
                                  "var Panel: TObject; Memo, Tree: TObject;\n"
                                  "function Caret: string;\n"
                                  "var x, y: Integer;\n"
                                  "begin\n"
                                  "  Memo.GetCaretPos(x, y);\n"
                                  "  Result := IntToStr(x) + ',' + IntToStr(y);\n"
                                  "end;\n"
                                  "function EditLines: string;\n"
                                  "begin\n"
                                  "  Memo.Lines[0] := 'FIRST';\n"
                                  "  Memo.Lines.Strings[1] := Memo.Lines.Strings[1] + '!';\n"
                                  "  Result := IntToStr(Memo.Lines.Count) + ':' + Memo.Lines[2];\n"
                                  "end;\n"
                                  "begin\n"
                                  "  Panel := TDockPanel.Create('Notes', '');\n"
                                  "  Panel.Show;\n"
                                  "  Memo := TMemo.Create(Panel);\n"
                                  "  Memo.Text := 'first' + #10 + 'second line';\n"
                                  "  Memo.Lines.Add('third');\n"
                                  "  Memo.SetCaretPos(3, 1);\n"
                                  "  Tree := TTreeView.Create(Panel);\n"
                                  "  Tree.Add('Project', Tree.Add('Root', -1));\n"
                                  "end.\n",
                                  "init.pas");
    // The main block of init.pas builds the panel while loading, so the widgets can be looked up
    // right afterwards. In it the inner Tree.Add runs first and its result becomes the parent of
    // Project.
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    TPluginScript *ps = running("Memo");
    ASSERT_NE(ps, nullptr);
    ASSERT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
    // A panel's widget is named ScriptDock followed by the caption given to TDockPanel.Create,
    // here Notes.
    auto *dock = window->findChild<QDockWidget *>("ScriptDockNotes");
    ASSERT_NE(dock, nullptr);
    // A QPointer turns null when its widget is deleted, which is what the last check relies on; a
    // plain pointer would be left dangling.
    QPointer<QPlainTextEdit> memo = dock->findChild<QPlainTextEdit *>();
    ASSERT_FALSE(memo.isNull());
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), "first\nsecond line\nthird");
    // x is the column and y the row, both counted from zero, so "3,1" is the fourth column of the
    // second line.
    EXPECT_EQ(ps->CallFunction("Caret", {}).toString(), "3,1");

    // Selection members work on the text as the user sees it.
    EXPECT_EQ(eval(ps, "Memo.SelStart = 6; Memo.SelLength = 6;"
                       " var s = Memo.SelText; Memo.SelText = 'SECOND';"
                       " return s + '|' + Memo.Text.replace(/\\n/g, '/')"),
              "second|first/SECOND line/third");
    // Its lines are a string list that reads and writes the memo.
    EXPECT_EQ(evalIn(ps, "return EditLines()"), "3:third");
    EXPECT_EQ(memo->toPlainText(), "FIRST\nSECOND line!\nthird");

    // Neither ps nor dock is used after this call, since unloading the plug-in takes its panel and
    // the widgets on it away.
    UnloadPlugin(ps, false, false, false);
    settle();
    EXPECT_TRUE(memo.isNull());
}

TEST_F(ScriptControls, EditSelectionsStayInsideTheText)
{
    TPluginScript *ps = start("Edits", "var panel = TDockPanel.Create('Edits', ''); panel.Show();\n"
                                       "var e = TEdit.Create(panel), m = TMemo.Create(panel),"
                                       " r = TRichEdit.Create(panel);\n");
    ASSERT_NE(ps, nullptr);
    // The cases share e, m and r and run in order, so each sets the text it needs first. In the
    // first, start 2 and length 3 of "abcdef" give "cde" and then 2 and 3. The caret set to 99, 99
    // in "ab" and "cd" lands on the last row, 1, after its last character, 2. ReadOnly does not
    // stop the script's own Clear. SelectAll on the rich edit has to give "\n" between lines,
    // while Qt's own selected text uses a paragraph separator.
    const struct {
        // Sorting ignores case: b, C, a becomes a, b, C, and deleting index 1 leaves a and C. The
        // line break that ends the text adds no empty fourth line. An owner that is no panel is an
        // error, while null is allowed and gives a hidden control.
        const char *Script, *Expected;
    } cases[] = {
        // The same members act alike on the three kinds of edit.
        {"var out = []; [e, m, r].forEach(function (c) { c.Text = 'abcdef'; c.SelStart = 2;"
         " c.SelLength = 3; out.push(c.SelText + c.SelStart + c.SelLength); }); return out.join()",
         "cde23,cde23,cde23"},
        // Past the end: clamped, never an error or a crash.
        {"e.Text = 'abc'; e.SelStart = 99; e.SelLength = 5; return e.SelStart + ',' + e.SelLength",
         "3,0"},
        {"m.Text = 'abc'; m.SelStart = -4; m.SelLength = 99; return m.SelStart + ',' + m.SelText",
         "0,abc"},
        {"r.Text = 'one\\ntwo'; r.SelectAll(); return JSON.stringify(r.SelText)", "\"one\\ntwo\""},
        {"e.Text = 'abc'; e.SelStart = 1; e.SelText = 'XY'; return e.Text", "aXYbc"},
        {"r.Text = 'ab\\ncd'; r.SetCaretPos(99, 99); var p = r.GetCaretPos(); return p.x + ',' + "
         "p.y",
         "2,1"},
        {"e.ReadOnly = true; e.Clear(); return e.ReadOnly + '[' + e.Text + ']'", "true[]"},
        {"return m.SelAttributes", "error: SelAttributes belongs to rich edits only"},
        {"return e.Lines", "error: Lines belongs to memos and rich edits"},
        // Without an owner a control stays hidden rather than become a window.
        {"var lone = TMemo.Create(null); lone.Show(); return lone.Visible", "false"},
        // A memo's lines sorted are the memo's text sorted.
        {"m.Text = 'b\\nC\\na\\n'; m.Lines.Sorted = true; m.Lines.Delete(1);"
         " return m.Lines.Count + JSON.stringify(m.Text)",
         "2\"a\\nC\""},
        {"return TEdit.Create(Script)", "error: A control needs a dock panel"},
    };
    // Only the start of the result is compared, so an expected error may leave out the rest of its
    // message.
    for (const auto &c : cases)
        EXPECT_TRUE(eval(ps, c.Script).startsWith(c.Expected))
            << c.Script << " -> " << eval(ps, c.Script).toStdString();

    // A control freed, or whose panel went, answers with an error.
    EXPECT_EQ(eval(ps, "var gone = TEdit.Create(panel); gone.Free(); return gone.Text"),
              "error: The control this object stood for has been closed");
}

TEST_F(ScriptControls, RichEditAttributesChangeOnlyTheSelection)
{
    TPluginScript *ps =
        start("Rich", "var panel = TDockPanel.Create('Rich', ''); panel.Show();\n"
                      "var r = TRichEdit.Create(panel), other = TRichEdit.Create(panel);\n");
    ASSERT_NE(ps, nullptr);
    // "bold" begins after "plain " at 6 and is 4 long. Style is a set of bits, 1 for bold and 4
    // for underline, so both make 5. The lowest byte of a colour is red, so 0x0000FF reads back as
    // 255 and is Qt::red in the widget.
    EXPECT_EQ(eval(ps, "r.Text = 'plain bold plain'; r.SelStart = 6; r.SelLength = 4;"
                       " var a = r.SelAttributes; a.Style = 1 | 4; a.Color = 0x0000FF; a.Size = 20;"
                       " return a.Style + ',' + a.Color + ',' + a.Size"),
              "5,255,20");
    auto *dock = window->findChild<QDockWidget *>("ScriptDockRich");
    ASSERT_NE(dock, nullptr);
    // Two rich edits sit on the panel. The first one found is taken to be r, which was created
    // first.
    const QList<QTextEdit *> edits = dock->findChildren<QTextEdit *>();
    ASSERT_EQ(edits.size(), 2);
    QTextCursor at(edits.first()->document());
    // charFormat describes the character before the cursor, so the position has to be past the
    // first letter of the word; at 6 it would still describe the blank.
    at.setPosition(8); // inside "bold"
    EXPECT_TRUE(at.charFormat().font().bold());
    EXPECT_TRUE(at.charFormat().fontUnderline());
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(Qt::red));
    // The point size is a floating point number, so it is rounded before the comparison.
    EXPECT_EQ(qRound(at.charFormat().fontPointSize()), 20);
    at.setPosition(2); // inside the first "plain"
    EXPECT_FALSE(at.charFormat().font().bold());

    // Assigning one edit's attributes gives its selection the same look.
    EXPECT_EQ(eval(ps,
                   "other.Text = 'xyz'; other.SelectAll(); other.SelAttributes = r.SelAttributes;"
                   " return other.SelAttributes.Style + ',' + other.SelAttributes.Color"),
              "5,255");
    // Anything but text attributes is refused.
    EXPECT_TRUE(eval(ps, "r.SelAttributes = Editor").startsWith("error: SelAttributes takes"));
    EXPECT_TRUE(eval(ps, "r.SelAttributes = 5").startsWith("error: "));
}

TEST_F(ScriptControls, StringListsSaveAndLoadInEachEncoding)
{
    TPluginScript *ps = start("Lists", "var l = TStringList.Create();\n");
    ASSERT_NE(ps, nullptr);
    // The path is given to the engine as a global property, which spares quoting it inside each
    // script.
    const QString file = pluginsFolder() + "list.txt";
    ps->Engine().JS().globalObject().setProperty("file", file);
    // 0 is ANSI, 1 is UTF-8 with a byte order mark, 2 is UTF-8 without one and 3 is UTF-16 little
    // endian with one. The literals are split after the mark because a hex escape takes in every
    // hex digit that follows, and c, a and f are such digits. The UTF-16 text needs its size
    // given, as it is full of NUL bytes: 2 for the mark and 7 characters of 2 bytes make 16.
    const struct {
        int Encoding;
        QByteArray Bytes;
    } cases[] = {
        {0, QByteArray("caf\xE9\nz\n")},
        {1, QByteArray("\xEF\xBB\xBF"
                       "caf\xC3\xA9\nz\n")},
        {2, QByteArray("caf\xC3\xA9\nz\n")},
        {3, QByteArray("\xFF\xFE"
                       "c\0a\0f\0\xE9\0\n\0z\0\n\0",
                       16)},
        {7, QByteArray("caf\xE9\nz\n")}, // an unknown number means ANSI
    };
    for (const auto &c : cases) {
        // The list is emptied between saving and loading, so what is counted afterwards can only
        // have come from the file. Without a mark in the file, it is the number passed to the load
        // that tells how to read it.
        const QString js = QString("l.Clear(); l.Add('caf\\u00e9'); l.Add('z');"
                                   " l.SaveToFileWithEncoding(file, %1); l.Clear();"
                                   " l.LoadFromFileWithEncoding(file, %1);"
                                   " return l.Count + ':' + l.Get(0)")
                               .arg(c.Encoding);
        EXPECT_EQ(eval(ps, js), QString::fromUtf8("2:café")) << c.Encoding;
        EXPECT_EQ(bytesOf(file).replace("\r", ""), c.Bytes) << c.Encoding;
    }
    // These run in order on the one list. The first leaves it sorted with four entries, so index 4
    // is one past the end and Insert is refused, since a chosen place could break the order. B2
    // goes between b and c because case is ignored; by character code it would come before b. Text
    // read back has plain line feeds, although CR LF went in.
    const struct {
        const char *Script, *Expected;
    } lists[] = {
        {"l.Text = 'b\\r\\nA\\r\\nc\\r\\n'; l.Sorted = true; l.Add('B2');"
         " return l.Count + ':' + l.Text.replace(/\\n/g, ',')",
         "4:A,b,B2,c,"},
        {"return l.Get(4)", "error: List index out of bounds (4)"},
        {"l.Insert(0, 'x')", "error: Operation not allowed on sorted list"},
        {"l.LoadFromFile(file + '.missing')", "error: Cannot open file"},
    };
    for (const auto &c : lists)
        EXPECT_TRUE(eval(ps, c.Script).startsWith(c.Expected))
            << c.Script << " -> " << eval(ps, c.Script).toStdString();
}

TEST_F(ScriptControls, TreeViewsTakeItemsAndTheirHeight)
{
    TPluginScript *ps =
        start("Tree", "var panel = TDockPanel.Create('TreeView', ''); panel.Show();\n"
                      "var t = TTreeView.Create(panel);\n");
    ASSERT_NE(ps, nullptr);
    // Add returns the index of the new item, which then serves as the parent of another. Count
    // takes in all levels and is 3, while the widget has only 2 items at the top.
    EXPECT_EQ(eval(ps, "var root = t.Add('root'); t.Add('child', root); t.Add('other');"
                       " t.SetItemHeight(40); return t.Count + ',' + t.ItemHeight()"),
              "3,40");
    auto *dock = window->findChild<QDockWidget *>("ScriptDockTreeView");
    ASSERT_NE(dock, nullptr);
    auto *tree = dock->findChild<QTreeWidget *>();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "child");
    // The second top item is measured because it shows whether or not root is expanded; Qt gives
    // an empty rectangle for an item that is not shown.
    EXPECT_EQ(tree->visualItemRect(tree->topLevelItem(1)).height(), 40);
    // Zero or less: back to the default height.
    eval(ps, "t.SetItemHeight(0)");
    EXPECT_LT(tree->visualItemRect(tree->topLevelItem(1)).height(), 40);
    EXPECT_EQ(eval(ps, "t.Add('x', 17)"), "error: Tree item index 17 out of bounds");
}

TEST_F(ScriptControls, TheOpenDialogKeepsTheChosenFiles)
{
    TPluginScript *ps = start("Open", "var d = TOpenDialog.Create(null);\n");
    ASSERT_NE(ps, nullptr);
    QStringList answer;
    QString filterSeen;
    // Chooser returns a reference to a function shared by all dialogs. It is copied here and put
    // back at the end, because the replacement refers to local variables of this test and must not
    // be called after it.
    auto saved = TScriptableOpenDialog::Chooser();
    TScriptableOpenDialog::Chooser() = [&](const TScriptableOpenDialog &D) {
        filterSeen = D.FFilter;
        return answer;
    };
    // Only the second name lacks an extension, so DefaultExt makes it /tmp/b.txt and leaves
    // /tmp/a.txt alone.
    answer = {"/tmp/a.txt", "/tmp/b"};
    EXPECT_EQ(eval(ps, "d.Filter = 'Text|*.txt'; d.DefaultExt = 'txt'; d.MultiSelect = true;"
                       " var ok = d.Execute(); var f = d.Files();"
                       " return ok + ',' + d.FileName + ',' + f.Count + ',' + f.Get(1)"),
              "true,/tmp/a.txt,2,/tmp/b.txt");
    EXPECT_EQ(filterSeen, "Text|*.txt");
    // Cancelled: false, and the last choice stays.
    answer.clear();
    // An empty list from the chooser stands for a cancelled dialog.
    EXPECT_EQ(eval(ps, "return d.Execute() + ',' + d.FileName"), "false,/tmp/a.txt");
    TScriptableOpenDialog::Chooser() = saved;
}

TEST_F(ScriptControls, ImageListsSplitStripsMaskAndDraw)
{
    TPluginScript *ps = start("Images", "var il = TImageList.Create(null);\n");
    // The strip is cut into pictures as wide as the list's 16 pixels, so 48 gives three, and the
    // result is the index of the first. FillRect takes left, top, right and bottom, which puts the
    // white corner at 0 to 4 within the third picture.
    ASSERT_NE(ps, nullptr);
    // A 48x16 strip: red, green, and blue with a white (masked) corner.
    EXPECT_EQ(eval(ps, "var b = TBitmap.Create(); b.SetSize(48, 16); var c = b.Canvas;"
                       " c.Brush.Color = 0x0000FF; c.FillRect(0, 0, 16, 16);"
                       " c.Brush.Color = 0x00FF00; c.FillRect(16, 0, 32, 16);"
                       " c.Brush.Color = 0xFF0000; c.FillRect(32, 0, 48, 16);"
                       " c.Brush.Color = 0xFFFFFF; c.FillRect(32, 0, 36, 4);"
                       " var first = il.AddMasked(b, 0xFFFFFF); return first + ',' + il.Count"),
              "0,3");
    // Moving index 2 to 0 brings the blue picture to the front, where the drawing below expects
    // it. Asking for a picture that is not there gives false instead of an error.
    EXPECT_EQ(eval(ps,
                   "il.Move(2, 0); var out = TBitmap.Create(); var ok = il.GetBitmap(0, out);"
                   " return ok + ',' + out.Width + 'x' + out.Height + ',' + il.GetBitmap(9, out)"),
              "true,16x16,false");

    // Drawn on a canvas: the masked corner lets the background through.
    QImage target(20, 20, QImage::Format_ARGB32);
    target.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels of target are read, and keeps the
        // canvas alive no longer than the painter it draws with.
        QPainter painter(&target);
        TScriptableCanvas canvas;
        canvas.SetPainter(&painter);
        // The canvas lives on the stack. An object without a parent given to newQObject would
        // otherwise belong to the engine, whose garbage collector could delete it.
        QJSEngine::setObjectOwnership(&canvas, QJSEngine::CppOwnership);
        ps->Engine().JS().globalObject().setProperty("canvas",
                                                     ps->Engine().JS().newQObject(&canvas));
        EXPECT_EQ(eval(ps, "il.Draw(canvas, 2, 2, 0, true); return 'ok'"), "ok");
        // A script may hold a canvas longer than its painter lives, so with the painter taken away
        // drawing has to raise an error.
        canvas.SetPainter(nullptr);
        EXPECT_EQ(eval(ps, "il.Draw(canvas, 0, 0, 0, true)"),
                  "error: The canvas cannot be drawn on any more");
        // The global is removed before the canvas goes out of scope, so no later script finds it
        // by that name.
        ps->Engine().JS().globalObject().deleteProperty("canvas");
    }
    // The picture was drawn at 2, 2. Pixel 10, 10 is therefore 8, 8 of the picture and blue, while
    // 3, 3 is 1, 1, inside the masked corner, and stays black.
    EXPECT_EQ(QColor(target.pixel(10, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(target.pixel(3, 3)), QColor(Qt::black));

    // The case with the new size comes last because it empties the list. The 20x10 picture is then
    // fitted into a single 8x8 one, which gets index 0.
    const struct {
        const char *Script, *Expected;
    } cases[] = {
        {"il.Delete(5)", "error: Image index 5 out of bounds"},
        {"il.Add(null, null)", "error: The image list takes a bitmap with a picture"},
        {"il.SetSize(0, 16)", "error: Invalid image size 0 x 16"},
        // A new size empties the list; a picture of another size is fitted.
        {"il.SetSize(8, 8); var b = TBitmap.Create(); b.SetSize(20, 10); "
         "b.Canvas.FillRect(0,0,20,10);"
         " var n = il.Add(b, null); var o = TBitmap.Create(); il.GetBitmap(n, o);"
         " return n + ',' + il.Count + ',' + o.Width",
         "0,1,8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(ps, c.Script), c.Expected) << c.Script;
}

namespace {

// An icon file holding one square picture of each of Colors' sizes (8, 16,
// 32 ... in order), each filled with its colour.
QByteArray iconFile(const QList<QColor> &Colors)
{
    // The pictures are encoded first because the directory in front of them has to state the size
    // and place of each.
    QList<QByteArray> pictures;
    for (int i = 0; i < Colors.size(); ++i) {
        QImage image(8 << i, 8 << i, QImage::Format_ARGB32);
        image.fill(Colors[i]);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        pictures << png.data();
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Icon files are little endian, while QDataStream writes big endian unless told otherwise.
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(Colors.size());
    // Pictures start after the 6 byte header and a 16 byte directory entry for each, so with three
    // colours the first lies at 6 + 48 = 54.
    quint32 offset = 6 + 16 * quint32(Colors.size());
    for (int i = 0; i < Colors.size(); ++i) {
        // An entry holds width, height, palette size, a reserved byte, planes, bits per pixel,
        // data size and offset. Width and height have one byte each, in which the format reads 0
        // as 256.
        s << quint8(8 << i) << quint8(8 << i) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
          << quint32(pictures[i].size()) << offset;
        offset += quint32(pictures[i].size());
    }
    // The raw bytes go out in the order of the directory. The stream's << operator would put a
    // length before each array and shift the data away from the offsets.
    for (const QByteArray &p : pictures)
        s.writeRawData(p.constData(), int(p.size()));
    return out;
}

} // namespace

// Each size in the icon has its own colour, so the colour found in the list tells which picture
// was used: red for 8, green for 16 and blue for 32.
TEST_F(ScriptControls, ImageListsTakeIconsAtTheirSizeAndTellEveryChange)
{
    const QString ico = dir.filePath("rgb.ico");
    testing_support::writeFile(ico, iconFile({Qt::red, Qt::green, Qt::blue}));
    const QString text = dir.filePath("notes.txt");
    testing_support::writeFile(text, "not a picture");
    TPluginScript *ps = start("Icons", "var il = TImageList.Create(null);\n"
                                       "var changes = 0, edits = [], icon = null, small = null;\n"
                                       "function Changed(Sender) { changes++; }\n"
                                       "var out = TBitmap.Create();\n");
    ASSERT_NE(ps, nullptr);
    // Fills the script's bitmap out from the list and reads one pixel of it on the C++ side. An
    // empty or missing bitmap gives an invalid colour, which equals none of those expected.
    const auto pixel = [&](int Index) {
        EXPECT_EQ(eval(ps, QString("return il.GetBitmap(%1, out)").arg(Index)), "true");
        TScriptableBitmap *b =
            BitmapOf(ps->Engine().JS().globalObject().property("out").toQObject());
        return b && !b->Empty() ? QColor(b->Image().pixel(2, 2)) : QColor();
    };
    // The icon's own 16x16 picture goes into a 16x16 list; the others are
    // fitted from its largest.
    EXPECT_EQ(eval(ps, QString("icon = TIcon.Create(); icon.LoadFromFile('%1');"
                               " il.OnChange = 'Changed';"
                               " return icon.Width + 'x' + icon.Height + ',' + il.AddIcon(icon)")
                           .arg(ico)),
              "32x32,0");
    // The icon reports 32x32, its largest picture, yet the 16x16 list holds green, so the picture
    // was picked by size and not scaled down from the blue one.
    EXPECT_EQ(pixel(0), QColor(Qt::green));
    // changes is 1 from the AddIcon above. Setting the size the list already has neither empties
    // it nor counts as a change. InsertIcon and ReplaceIcon add 10 each, which makes 21. Replacing
    // at -1 appends, so the count goes from 1 to 3.
    EXPECT_EQ(eval(ps, "il.SetSize(16, 16); il.OnChange = function (s) { changes += 10; };"
                       " small = TIcon.Create(); il.GetIcon(0, small);"
                       " il.InsertIcon(0, small); il.ReplaceIcon(-1, icon);"
                       " return il.Count + ',' + small.Width + ',' + changes"),
              "3,16,21");
    EXPECT_EQ(pixel(2), QColor(Qt::green));
    // A size that differs empties the list and tells the handler once more, 21 + 10 = 31. With the
    // handler set to null the two calls after it change the list without being counted.
    EXPECT_EQ(eval(ps, "il.SetSize(32, 32); il.OnChange = null; il.AddIcon(icon);"
                       " il.ReplaceIcon(0, icon); return il.Count + ',' + changes"),
              "1,31");
    EXPECT_EQ(pixel(0), QColor(Qt::blue));

    // out is a TBitmap, which GetIcon refuses although other methods fill it. The index 4 is out
    // of range because the list holds a single picture by now.
    const struct {
        const char *Script, *Expected;
    } errors[] = {
        {"il.AddIcon(TIcon.Create())", "error: The image list takes an icon with a picture"},
        {"il.ReplaceIcon(4, icon)", "error: Image index 4 out of bounds"},
        {"il.GetIcon(0, out)", "error: GetIcon needs a TIcon to fill"},
    };
    for (const auto &e : errors)
        EXPECT_EQ(eval(ps, e.Script), e.Expected) << e.Script;
    // A file that can be read but is no picture gives another error than one that cannot be
    // opened, which the next check covers.
    EXPECT_EQ(eval(ps, QString("var i = TIcon.Create(); i.LoadFromFile('%1')").arg(text)),
              QString("error: \"%1\" holds no icon or picture").arg(text));
    EXPECT_TRUE(eval(ps, "var i = TIcon.Create(); i.LoadFromFile('/no/such.ico')")
                    .startsWith("error: Cannot open"));

    // An edit tells every change of its text, the script's and the user's.
    EXPECT_EQ(eval(ps, "var e = TEdit.Create(null);"
                       " e.OnChange = function (s) { edits.push(s.Text); };"
                       " e.Text = 'abc'; e.Text = 'abc'; e.SelStart = 3; e.SelText = 'd';"
                       " return edits.join('|')"),
              "abc|abcd");
}
