// The formatted export driven by a real editor (kept apart from the rich-text
// classes, whose font-style names clash with the highlighter's).
#include "editor/EasyEditor.h"
#include "editor/EasyExportSource.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editor;

TEST(EditorExport, ReadsTextSelectionAndKeepsFileName)
{
    TEasyEdit e;
    e.EditSource()->SetText(QStringLiteral("a {\r\n  color: red;\r\n}"));
    e.EditSource()->FileName = QStringLiteral("/site/style.css");

    auto src = EasyEditExportSource(e);
    EXPECT_EQ(src->LineCount(), 3);
    EXPECT_EQ(src->Line(1), QStringLiteral("  color: red;"));
    int t, l, b, r;
    EXPECT_FALSE(src->StreamSelection(t, l, b, r));
    e.SetSelection(TRect{2, 1, 7, 1}, TEasySelType::slStream);
    ASSERT_TRUE(src->StreamSelection(t, l, b, r));
    EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{1, 2, 1, 7}));

    QBuffer sel;
    sel.open(QIODevice::WriteOnly);
    EasySaveToRtfStream(e, sel, true);
    EXPECT_TRUE(sel.data().contains("color"));
    EXPECT_FALSE(sel.data().contains("red;")); // the colour table has its own \red words

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("export.rtf"));
    EasySaveToRtfFile(e, out);
    EXPECT_EQ(e.EditSource()->FileName, QStringLiteral("/site/style.css"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("red;"));
}
