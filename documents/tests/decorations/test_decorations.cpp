// Marks the document window puts on its editor.

#include "../editing/EditingFixture.h"

#include "documents/decorations/decorations.h"
#include "foundation/constants.h"

#include <QMouseEvent>
#include <QTest>

using namespace documents;

// Of the 5 occurrences expected in this text, three are on the first line (both tag names and the
// word between them) and two are the upper-case tag names on the second.
TEST_F(EditingFixture, SelectedWordMarksEveryWholeWordOccurrence)
{
    foundation::Options.Settings.HighlightSelectedWord = true;
    TChildForm *f = window("a.html", "<div>div divs</div>\n<DIV>x</DIV>\n");
    f->show();
    select(f, 1, 0, 4, 0);
    EXPECT_TRUE(f->FlagSelectionHighlighted);
    EXPECT_EQ(f->Editor->HighlightedWord(), "div");
    // Whole words, any case: not "divs".
    EXPECT_EQ(f->Editor->FoundWordsAll().size(), 5u);

    // A leading blank marks nothing.
    select(f, 8, 0, 12, 0);
    // Columns 8 to 12 take the blank and the first three letters of "divs", so the selection
    // contains a marked word but does not start with one.
    EXPECT_EQ(f->Editor->GetSelText(), " div");
    EXPECT_FALSE(f->FlagSelectionHighlighted);
    EXPECT_TRUE(f->Editor->HighlightedWord().isEmpty());

    // Nothing selected, or a selection over lines: the marks go.
    select(f, 1, 0, 4, 0);
    EXPECT_TRUE(f->FlagSelectionHighlighted);
    // The helper clears the selection before it moves the caret, so this is the case with nothing
    // selected.
    caret(f, 0, 1);
    EXPECT_FALSE(f->FlagSelectionHighlighted);
    select(f, 1, 0, 4, 1);
    EXPECT_FALSE(f->FlagSelectionHighlighted);

    // The option is read again at the next selection change, so no refresh is needed here.
    foundation::Options.Settings.HighlightSelectedWord = false;
    select(f, 1, 0, 4, 0);
    EXPECT_FALSE(f->FlagSelectionHighlighted);

    // Switched on in the preferences while a word is selected: the word is marked at once,
    // and switched off again the marks go.
    foundation::Options.Settings.HighlightSelectedWord = true;
    // The selection has not changed since the option was set, so the refresh alone must bring the
    // marks up to date.
    f->RefreshEditor(false);
    EXPECT_TRUE(f->FlagSelectionHighlighted);
    EXPECT_EQ(f->Editor->HighlightedWord(), "div");
    foundation::Options.Settings.HighlightSelectedWord = false;
    f->RefreshEditor(false);
    EXPECT_FALSE(f->FlagSelectionHighlighted);
    EXPECT_TRUE(f->Editor->HighlightedWord().isEmpty());
}

TEST(FormattingMarks, LineEndsShowOnlyWhenPluginsAskForThem)
{
    using M = editor::TEasyFormattingMark;
    // QChar(0) stands for "draw no mark". The last argument matters for fmEol alone among the four
    // marks tested; the other three return their character even when it is false.
    EXPECT_EQ(FormattingMarkChar(M::fmEol, QChar(0xB6), false), QChar(0));
    EXPECT_EQ(FormattingMarkChar(M::fmEol, QChar(0xB6), true), QChar(0xB6));
    EXPECT_EQ(FormattingMarkChar(M::fmSpace, QChar(0xB7), false), QChar(0xB7));
    EXPECT_EQ(FormattingMarkChar(M::fmTab, QChar(0xBB), false), QChar(0xBB));
    EXPECT_EQ(FormattingMarkChar(M::fmEof, QChar(0xA4), false), QChar(0xA4));
}

TEST_F(EditingFixture, WindowAsksForTheLineEndMark)
{
    TChildForm *f = window("a.txt", "a\tb\n");
    ShowNewlinesAsHiddenCharacters = false;
    // Both an empty string and a single null character count as no mark.
    EXPECT_TRUE(f->Editor->GetFormattingMark(0, editor::TEasyFormattingMark::fmEol).isEmpty() ||
                f->Editor->GetFormattingMark(0, editor::TEasyFormattingMark::fmEol) ==
                    QString(QChar(0)));
    EXPECT_FALSE(f->Editor->GetFormattingMark(0, editor::TEasyFormattingMark::fmTab).isEmpty());
    ShowNewlinesAsHiddenCharacters = true;
    const QString eol = f->Editor->GetFormattingMark(0, editor::TEasyFormattingMark::fmEol);
    EXPECT_FALSE(eol.isEmpty() || eol == QString(QChar(0)));
    // The flag is global and outlives the window, so it is put back for the tests that follow.
    ShowNewlinesAsHiddenCharacters = false;
}

TEST_F(EditingFixture, IdleCountingRestartsAtMostEveryHundredMilliseconds)
{
    TChildForm *f = window("a.txt", "text");
    f->StartCountingIdle();
    ASSERT_TRUE(f->IdleCounting());
    const qint64 first = f->MouseIdleCounter;
    f->StartCountingIdle();
    EXPECT_EQ(f->MouseIdleCounter, first) << "a move right after does not renew it";
    // Moving the stored time back by 150 ms stands in for waiting past the 100 ms limit, so the
    // next call must renew it.
    f->MouseIdleCounter -= 150;
    f->StartCountingIdle();
    EXPECT_GT(f->MouseIdleCounter, first - 150);
    f->StopCountingIdle();
    EXPECT_FALSE(f->IdleCounting());

    // A mouse move without the button held starts it.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the counting can be checked right away.
    QCoreApplication::sendEvent(f->Editor->viewport(), &move);
    EXPECT_TRUE(f->IdleCounting());
    // Nothing stops the counting here: it must end by itself while the event loop runs, within two
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f->IdleCounting(), 2000);
}

TEST(GutterImages, OnlyTheCustomImagePlaceBeforePaintFiresTheSignal)
{
    using S = editor::TEasyDrawState;
    EXPECT_TRUE(IsGutterImageDraw({S::csdBeforePaint, S::csdCustomGutterImage}));
    EXPECT_FALSE(IsGutterImageDraw({S::csdAfterPaint, S::csdCustomGutterImage}));
    // Holding both required states is not enough: an additional csdGutter rules the draw out.
    EXPECT_FALSE(IsGutterImageDraw({S::csdBeforePaint, S::csdCustomGutterImage, S::csdGutter}));
    EXPECT_FALSE(IsGutterImageDraw({S::csdBeforePaint, S::csdGutterImage}));
}
