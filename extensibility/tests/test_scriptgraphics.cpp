// Pictures in plug-ins: bitmaps scripts make and load, command icons from
// them, and the canvas a "gutter_image" handler draws the gutter with.

#include "PluginFixture.h"

#include "extensibility/objectmodel/scriptgraphics.h"

#include <QPainter>

using namespace extensibility;

namespace {

class ScriptGraphics : public PluginFixture {
protected:
    // Writes a solid blue square straight into the plug-ins folder; QImage picks the file format
    // from the suffix of Name. A failed save is recorded but the path is still returned, so the
    // caller carries on and fails later as well.
    QString picture(const QString &Name, int Side)
    {
        const QString path = pluginsFolder() + Name;
        QImage image(Side, Side, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

} // namespace

TEST_F(ScriptGraphics, BitmapsLoadPicturesAndBecomeCommandIcons)
{
    TPluginScript *ps = start("Icons", "function Noop() {}\n");
    ASSERT_NE(ps, nullptr);
    const QString icon16 = picture("i16.png", 16), icon20 = picture("i20.png", 20);
    testing_support::writeFile(pluginsFolder() + "notes.txt", "not a picture");
    // The paths are handed over as script globals, so the snippets below can name the files
    // without quoting or escaping a path inside script text.
    ps->Engine().JS().globalObject().setProperty("icon16", icon16);
    ps->Engine().JS().globalObject().setProperty("icon20", icon20);
    ps->Engine().JS().globalObject().setProperty("notes", pluginsFolder() + "notes.txt");
    // Expected is compared as a prefix, so an error message may go on after the part given here.
    // The 20 pixel picture loads without error and is refused only when it is set as a command
    // icon.
    const struct {
        const char *Script, *Expected;
    } cases[] = {
        {"var b = TBitmap.Create(); var ok = LoadFileToBitmap(icon16, b);"
         " return ok + ',' + b.Width + 'x' + b.Height",
         "true,16x16"},
        {"var b = TBitmap.Create(); return LoadFileToBitmap(notes, b) + ',' + b.Empty",
         "false,true"},
        {"return LoadFileToBitmap(icon16 + '.missing', TBitmap.Create())",
         "error: Cannot open file"},
        {"return LoadFileToBitmap(icon16, null)", "error: LoadFileToBitmap needs a TBitmap"},
        {"var b = TBitmap.Create(); LoadFileToBitmap(icon20, b); Actions.SetIcon('ActFileNew', b)",
         "error: Invalid action icon size, expected 16x16"},
        {"Actions.SetIcon('ActFileNew', null)", "error: Invalid action icon size, expected 16x16"},
        {"var b = TBitmap.Create(); b.Width = 100000", "error: A bitmap's sides are 0 to 8192"},
    };
    // The streamed text is evaluated only when the check fails, and it runs the snippet a second
    // time. A new case should therefore give the same answer when repeated.
    for (const auto &c : cases)
        EXPECT_TRUE(evalIn(ps, c.Script).startsWith(c.Expected))
            << c.Script << " -> " << evalIn(ps, c.Script).toStdString();

    // A picture drawn by the script becomes the command's icon.
    QAction *fileNew = command("ActFileNew");
    ASSERT_NE(fileNew, nullptr);
    // The low byte of a script colour is red, so 0x0000FF must come out as Qt::red below. The
    // command is spelled in lower case here on purpose of the lookup: it has to find ActFileNew
    // all the same.
    EXPECT_EQ(evalIn(ps, "var b = TBitmap.Create(); b.SetSize(16, 16);"
                         " b.Canvas.Brush.Color = 0x0000FF; b.Canvas.FillRect(0, 0, 16, 16);"
                         " Actions.SetIcon('actfilenew', b); return 'ok'"),
              "ok");
    const QImage shown = fileNew->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(8, 8)), QColor(Qt::red));
}

TEST_F(ScriptGraphics, GutterImageHandlersDrawOnTheCanvasOnlyWhileAsked)
{
    // Written in PascalScript: the canvas and its brush are host objects.
    const QString folder =
        plugin("gutter", "name=Gutter\nenabled=1\nentry=init.pas\n",
               "var Kept: TObject;\n"
               "procedure Paint(Line, Ch, L, T, W, H: Integer; Canvas: TObject);\n"
               "begin\n"
               "  Canvas.Brush.Color := $00FF00;\n"
               "  Canvas.FillRect(L, T, L + W, T + H);\n"
               "  Canvas.Pen.Color := $FF0000;\n"
               "  Canvas.MoveTo(L, T + H - 1); Canvas.LineTo(L + W, T + H - 1);\n"
               "  Kept := Canvas;\n"
               "end;\n"
               "procedure Later;\n"
               "begin\n"
               "  Kept.FillRect(0, 0, 4, 4);\n"
               "end;\n"
               "begin Script.ConnectSignal('gutter_image', 'Paint'); end.\n",
               "init.pas");
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    TPluginScript *ps = running("Gutter");
    ASSERT_NE(ps, nullptr);
    ASSERT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();

    QImage gutter(20, 20, QImage::Format_ARGB32);
    gutter.fill(Qt::white);
    {
        // The painter lives only in this block. It is gone before the pixels are read, and before
        // the script tries the canvas it kept.
        QPainter painter(&gutter);
        FireGutterImageSignal(3, 0, 4, 4, 8, 8, &painter);
    }
    // With L = T = 4 and W = H = 8 the fill covers 4 to 11 both ways, so (5, 5) is green. The line
    // runs at T + H - 1 = 11 in $FF0000, which is blue because blue is the high byte, and (1, 1)
    // lies outside.
    EXPECT_EQ(QColor(gutter.pixel(5, 5)), QColor(Qt::green));
    EXPECT_EQ(QColor(gutter.pixel(6, 11)), QColor(Qt::blue));
    EXPECT_EQ(QColor(gutter.pixel(1, 1)), QColor(Qt::white));
    // Kept past the handler, the canvas refuses to draw.
    QVariantList none;
    ps->CallScript("Later", none);
    ASSERT_EQ(outputLines().size(), 1);
    EXPECT_TRUE(outputLines().first().contains("Line 12: ")) << outputLines().first().toStdString();
    EXPECT_TRUE(outputLines().first().contains("can only be drawn on"));
}
