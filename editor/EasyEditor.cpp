#include "editor/EasyEditor.h"

#include "editor/EasyFontMan.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <unordered_map>

namespace editor {

bool OverwriteMode = false;
int CollapseButtonSize = 9;

namespace {

std::vector<TCustomEasyEdit *> &editors()
{
    static std::vector<TCustomEasyEdit *> list;
    return list;
}

// Outside page layout and word wrap, an always-shown horizontal bar spans the lines on
// screen and the view's position, so it follows every vertical and sideways scroll.
bool spansShownLines(const TCustomEasyEdit &e)
{
    return !e.HideScrollBars() && !e.WordWrap() && !e.PageLayoutShown();
}

// Columns of the widest line on screen.
int widestShownLine(const TCustomEasyEdit &e)
{
    const TCustomEasyEditSource *s = e.EditSource();
    const int count = s->Strings().Count();
    const int top = e.TopRow();
    const int rows = std::max(1, e.RowsShown());
    int widest = 0, last = -1;
    for (int row = top; row < top + rows; ++row) {
        const int line = e.PointOfRow(row).y();
        if (line >= count)
            break;
        if (line == last)
            continue;
        last = line;
        widest = std::max(widest, s->GetRelativeChar(line, s->LineEndCol(line)));
    }
    return widest;
}

int scaled(int v)
{
    const int dpi = ScreenPixelsPerInchX > 0 ? ScreenPixelsPerInchX : 96;
    return v * dpi / 96;
}

} // namespace

const std::vector<TCustomEasyEdit *> &EditorList()
{
    return editors();
}

// How the view reads and drives its document and highlighter; kept in one place.
namespace SourceApi {

void AssignEditorColors(TCustomEasyParser *p, TCustomEasyEditorColors &c)
{
    p->AssignEditorColors(&c, true);
}
void SetUseCollapsingMarks(TCustomEasyEditSource *s, bool v)
{
    s->UseCollapsingMarks = v;
}
TCustomEasyEdit *ActiveEdit(TCustomEasyEditSource *s)
{
    return TCustomEasyEdit::ActiveEditOf(s);
}
TEasyStrings *Strings(TCustomEasyEditSource *s)
{
    return &s->Strings();
}
void AssignLines(TCustomEasyEditSource *s, const QStringList &l)
{
    s->SetText(l.join(QLatin1Char('\n')));
}
void SetText(TCustomEasyEditSource *s, const QString &t)
{
    s->SetText(t);
}
TCustomEasyParser *Parser(TCustomEasyEditSource *s)
{
    return s->Parser();
}
void SetParser(TCustomEasyEditSource *s, TCustomEasyParser *p)
{
    s->SetParser(p);
}
bool ReadOnly(TCustomEasyEditSource *s)
{
    return s->ReadOnly();
}
void SetReadOnly(TCustomEasyEditSource *s, bool v)
{
    s->SetReadOnly(v);
}
TEasySourceOptions Options(TCustomEasyEditSource *s)
{
    return s->Options();
}
void SetOptions(TCustomEasyEditSource *s, TEasySourceOptions o)
{
    s->SetOptions(o);
}
QPoint Caret(TCustomEasyEditSource *s)
{
    return s->CurrentPosition();
}
void JumpTo(TCustomEasyEditSource *s, QPoint p)
{
    s->JumpTo(p.x(), p.y());
}
void BeginUpdate(TCustomEasyEditSource *s)
{
    s->BeginSourceUpdate(oprOther);
}
void EndUpdate(TCustomEasyEditSource *s)
{
    s->EndSourceUpdate();
}
TEasyBlockUpdate BlockUpdate(const TEasyOperationRec &r)
{
    return TEasyBlockUpdate{r.Block.Left, r.Block.Top, r.Block.Right, r.Block.Bottom};
}
TEasyEditSourceStates State(TCustomEasyEditSource *s)
{
    return s->State();
}
int FirstChangedLine(TCustomEasyEditSource *s)
{
    return s->FirstChangedLine();
}
int LastChangedLine(TCustomEasyEditSource *s)
{
    return s->LastChangedLine();
}
bool PlayingMacro(TCustomEasyEditSource *s)
{
    return s->MacroState() == TEasyEditSourceMacroState::csPlayingMacro;
}
TColor ParserDefaultColor(TCustomEasyParser *p)
{
    return p->GetDefaultColor();
}
void ParserColorChanged(TCustomEasyParser *p, TColor c)
{
    p->ColorChanged(c);
}
bool LiveSpellActive(TCustomEasyEditSource *s)
{
    return s->LiveSpellActive();
}
int UpdateCount(TCustomEasyEditSource *s)
{
    return s->UpdateCount();
}
int LineCount(TCustomEasyEditSource *s)
{
    return s->Strings().Count();
}
QString ShownLine(TCustomEasyEditSource *s, int line)
{
    // Callers read the text and drop it before the line changes: lend the stored
    // characters instead of copying a line that may be megabytes long.
    // A line without tabs looks the same with tab stops on.
    if (!s->LineTabs(line)) {
        const QStringView v = s->Strings().LineView(line);
        return QString::fromRawData(v.data(), v.size());
    }
    return s->TabStopList().GetRealString(s->Strings().LineView(line));
}
// ShownLine for a reader of the columns From..From+Len alone: of a very long line without
// tabs only those are decoded (and the line's first columns), the rest not to be read.
QString ShownLineWindow(TCustomEasyEditSource *s, int line, int From, int Len)
{
    const TEasyStrings &l = s->Strings();
    if (!l.IsLongLine(line) || s->LineTabs(line))
        return ShownLine(s, line);
    l.LineWindow(line, 0, 1 << 12);
    const QStringView v = l.LineWindow(line, From, Len);
    return QString::fromRawData(v.data(), v.size());
}
// The length of a line as shown, without reading a very long line's text.
int ShownLength(TCustomEasyEditSource *s, int line)
{
    if (!s->LineTabs(line))
        return s->Strings().LineLength(line);
    return int(ShownLine(s, line).size());
}
int LineStyleOf(TCustomEasyEditSource *s, int line)
{
    return s->GetLineStyle(line);
}
bool LineReadOnly(TCustomEasyEditSource *s, int line)
{
    return s->Strings().GetLineReadOnly(line);
}
QVector<int> BookmarkColumns(TCustomEasyEditSource *s, int line)
{
    QVector<int> cols;
    for (const TEasyBookMark &b : s->BookMarks().Data())
        if (b.Y == line)
            cols.append(b.X);
    return cols;
}
int RealToVisible(TCustomEasyEditSource *s, int line)
{
    return s->Strings().RealLineToVisibleLine(line);
}
int VisibleToReal(TCustomEasyEditSource *s, int row)
{
    return s->Strings().VisibleLineToRealLine(row);
}
int StyleCount(TCustomEasyParser *p)
{
    return p->GetStyleCount();
}
bool StyleAttributes(TCustomEasyParser *p, int style, TEasyStyleAttr &a)
{
    if (style < 0 || style >= p->GetStyleCount())
        return false;
    TEasyColor fc = platform::clNone;
    TEasyFontStyles fs = 0;
    p->GetFont(style, fc, fs);
    a.FontColor = fc;
    a.Bold = fs & fsBold;
    a.Italic = fs & fsItalic;
    a.Underline = fs & fsUnderline;
    a.StrikeOut = fs & fsStrikeOut;
    a.BkColor = p->GetColor(style);
    return true;
}

} // namespace SourceApi

// ---------------------------------------------------------------------------
// Construction and destruction

TCustomEasyEdit::TCustomEasyEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    FBackground = std::make_unique<TEasyControlBackground>(viewport());
    FGutter = std::make_unique<TEasyEditorGutter>(this);
    FMargin = std::make_unique<TEasyEditorMargin>(this);
    FLineNumbers = std::make_unique<TEasyLineNumbers>(this);
    FLineStyles = std::make_unique<TEasyLineStyles>(this);
    FColors = std::make_unique<TEasyEditorColors>(this);
    FColors->OnChange = [this] {
        if (TCustomEasyParser *p = Parser())
            SourceApi::AssignEditorColors(p, *FColors);
        invalidateAll();
    };
    FInternalEditSource = CreateEditSource();
    registerWith(FInternalEditSource.get());
    bindMacroReplay(); // EasyEditorKeys.cpp
    FRuler = std::make_unique<TEasyEditorRuler>(this);
    FLineDivider = std::make_unique<TEasyLineDivider>(this);
    FPainter = CreatePainter();
    FWrapList.OnWrap = [this](TEasyWrapList *List, int FromLine, int ToLine) {
        WrapCallback(List, FromLine, ToLine);
    };

    InitDefaultFont();
    FOptions = {TEasyEditorOption::eoPaintGutter,           TEasyEditorOption::eoPaintMargin,
                TEasyEditorOption::eoOverwriteBlocks,       TEasyEditorOption::eoEnableDragging,
                TEasyEditorOption::eoEnableSearchHighlight, TEasyEditorOption::eoEnableSelection,
                TEasyEditorOption::eoSelectBeyondEol,       TEasyEditorOption::eoForceCutCopy,
                TEasyEditorOption::eoLineStyleBeyondEol,    TEasyEditorOption::eoInvertLineStyle};
    FCollapseOptions = {TEasyCollapseOption::coPaintCollapseLines,
                        TEasyCollapseOption::coPaintCollapsedButtons,
                        TEasyCollapseOption::coShowCollapsedHints};
    resize(scaled(185), scaled(89));
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    SetBorderStyle(TBorderStyle::bsSingle);
    // Qt lays the bars out again after every change of their range, and raises both as it
    // does: each raise puts one bar above the other, which repaints it with the frame and
    // the window behind it (Fusion's bars, clipped so, hand their fills to a thread pool).
    // Ranges change as the text does (a new line, a key past the right edge), and those
    // repaints cost such a key more than its text. Only a range that shows or hides a bar
    // needs the layout; the minimap's edge shows whether there is anything to scroll
    // sideways.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
        connect(bar, &QAbstractSlider::rangeChanged, this,
                [this, bar, scrolls = bar->minimum() < bar->maximum()](int Min, int Max) mutable {
                    if ((Min < Max) == scrolls)
                        return;
                    scrolls = Min < Max;
                    const bool horizontal = bar == horizontalScrollBar();
                    const Qt::ScrollBarPolicy policy =
                        horizontal ? horizontalScrollBarPolicy() : verticalScrollBarPolicy();
                    if (policy == Qt::ScrollBarAsNeeded ||
                        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
                        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
                    const int full = FMiniMap ? FMiniMap->GetFullWidth() : 0;
                    if (horizontal && full > 0)
                        viewport()->update(QRect(std::max(0, viewport()->width() - full), 0, full,
                                                 viewport()->height()));
                });
    }
    SetScrollBars(TScrollStyle::ssNone);
    editors().push_back(this);
    SourceApi::SetUseCollapsingMarks(
        FInternalEditSource.get(),
        FCollapseOptions.has(TEasyCollapseOption::coPaintCollapsedButtons));
    FAutoCorrectDelims = QStringLiteral(" .,;:\t");
    if (ScreenPixelsPerInchX > 0 && ScreenPixelsPerInchX != 96)
        CollapseButtonSize = (9 * ScreenPixelsPerInchX + 48) / 96;

    FCaretTimer.setInterval(
        QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    QObject::connect(&FCaretTimer, &QTimer::timeout, [this] { blinkCaret(); });
    FParseTimer.setSingleShot(true);
    QObject::connect(&FParseTimer, &QTimer::timeout, [this] {
        // The catching-up parse waits for a pause in typing: a slice run between a key
        // and its paint would delay what the user sees, and the view's lines are
        // coloured without it.
        if (FLastInput.isValid() && FLastInput.elapsed() < ParseInputPauseMs) {
            FParseTimer.start(int(ParseInputPauseMs - FLastInput.elapsed()));
            return;
        }
        // Short slices keep typing and scrolling responsive meanwhile.
        if (EditSource()->ParseStep(8))
            FParseTimer.start(0);
    });
    recomputeLineNumberWidth(true);
}

void TCustomEasyEdit::parseForView(int first, int last)
{
    if (!EditSource()->ParseForView(first, last) && !FParseTimer.isActive())
        FParseTimer.start(0);
}

TCustomEasyEdit::~TCustomEasyEdit()
{
    FDestroying = true;
    auto &list = editors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FCaretTimer.stop();
    FPainter.reset();
    if (FEditSource)
        unregisterFrom(FEditSource);
    unregisterFrom(FInternalEditSource.get());
    FInternalEditSource.reset();
}

void TCustomEasyEdit::InitDefaultFont()
{
    FFont = QFont(QStringLiteral("Courier New"), 10);
    FFont.setStyleHint(QFont::Monospace);
    FFont.setFixedPitch(true);
    QAbstractScrollArea::setFont(FFont);
    if (FPainter)
        FPainter->FontChanged();
}

std::unique_ptr<TCustomEasyEditSource> TCustomEasyEdit::CreateEditSource() const
{
    return std::make_unique<TEasyEditSource>();
}

std::unique_ptr<TCustomEasyPainter> TCustomEasyEdit::CreatePainter()
{
    return GetPainterClass()(this); // EasyEditorRuler.cpp
}

TIndentPainter &TCustomEasyEdit::IndentPainter()
{
    return static_cast<TEasyPainter &>(*FPainter).IndentPainter();
}

// ---------------------------------------------------------------------------
// Binding

namespace {

std::unordered_map<const TCustomEasyEditSource *, TCustomEasyEdit *> &activeEdits()
{
    static std::unordered_map<const TCustomEasyEditSource *, TCustomEasyEdit *> map;
    return map;
}

void setActiveEdit(const TCustomEasyEditSource *s, TCustomEasyEdit *e)
{
    if (e)
        activeEdits()[s] = e;
    else
        activeEdits().erase(s);
}

} // namespace

TCustomEasyEdit *TCustomEasyEdit::ActiveEditOf(const TCustomEasyEditSource *source)
{
    auto it = activeEdits().find(source);
    return it == activeEdits().end() ? nullptr : it->second;
}

// Lives inside the receiver the source keeps for this view: when the source goes away
// and drops its receivers, the watch tells the view, which then falls back to its own
// document instead of keeping a dangling one.
struct TCustomEasyEdit::SourceWatch {
    SourceWatch(TCustomEasyEdit *e, TCustomEasyEditSource *s) : Edit(e), Source(s) {}
    SourceWatch(const SourceWatch &) = delete;
    SourceWatch &operator=(const SourceWatch &) = delete;
    TCustomEasyEdit *Edit;
    TCustomEasyEditSource *Source;
    bool Active = true;
    ~SourceWatch()
    {
        if (Active && Edit)
            Edit->sourceDestroyed(Source);
    }
};

void TCustomEasyEdit::registerWith(TCustomEasyEditSource *source)
{
    auto watch = std::make_shared<SourceWatch>(this, source);
    FWatches.push_back(watch.get());
    source->AddChangeNotifier(this, [this, watch](TCustomEasyEditSource *s, TEasyOperationRec *op) {
        SourceChanged(s, op);
    });
    if (!ActiveEditOf(source))
        setActiveEdit(source, this);
}

void TCustomEasyEdit::unregisterFrom(TCustomEasyEditSource *source)
{
    if (!source)
        return;
    for (auto it = FWatches.begin(); it != FWatches.end();) {
        if ((*it)->Source == source) {
            (*it)->Active = false;
            it = FWatches.erase(it);
        } else {
            ++it;
        }
    }
    source->RemoveChangeNotifier(this);
    if (ActiveEditOf(source) == this) {
        // Another view of the document takes the caret over.
        setActiveEdit(source, nullptr);
        for (TCustomEasyEdit *e : editors())
            if (e != this && e->EditSource() == source) {
                setActiveEdit(source, e);
                break;
            }
    }
}

void TCustomEasyEdit::sourceDestroyed(TCustomEasyEditSource *source)
{
    FWatches.erase(std::remove_if(FWatches.begin(), FWatches.end(),
                                  [&](SourceWatch *w) { return w->Source == source; }),
                   FWatches.end());
    if (ActiveEditOf(source))
        setActiveEdit(source, nullptr);
    if (source == FEditSource)
        Notification(source, TOperation::opRemove);
}

TCustomEasyEditSource *TCustomEasyEdit::EditSource() const
{
    return FEditSource ? FEditSource : FInternalEditSource.get();
}

bool TCustomEasyEdit::IsEditSourceClass(const TCustomEasyEditSource *source) const
{
    return dynamic_cast<const TEasyEditSource *>(source) != nullptr;
}

void TCustomEasyEdit::SetEditSource(TCustomEasyEditSource *value)
{
    if (value && !IsEditSourceClass(value))
        throw EEasyError(QStringLiteral("The instance of %1 expected").arg(EditSourceClassName()));
    if (value == FEditSource)
        return;
    if (FEditSource) {
        FEditSource->SetUsePages(false);
        unregisterFrom(FEditSource);
    }
    FEditSource = value;
    if (value) {
        registerWith(value);
        value->SetUsePages(FPageType != TEasyPageType::ptNormal);
        value->SetMacroState(TEasyEditSourceMacroState::csNoAction);
        value->UseCollapsingMarks =
            FCollapseOptions.has(TEasyCollapseOption::coPaintCollapsedButtons);
    }
    FLastCaret = CurrentPosition();
    EditSourceChanged();
}

void TCustomEasyEdit::Notification(void *sender, TOperation operation)
{
    if (operation == TOperation::opRemove && FEditSource &&
        sender == static_cast<void *>(FEditSource)) {
        // The shared document is going away: fall back to our own.
        FEditSource = nullptr;
        FLastCaret = CurrentPosition();
        EditSourceChanged();
    }
}

bool TCustomEasyEdit::IsActiveEdit() const
{
    return ActiveEditOf(EditSource()) == this;
}

TEasyStrings *TCustomEasyEdit::Lines() const
{
    return SourceApi::Strings(EditSource());
}

void TCustomEasyEdit::SetLines(const QStringList &lines)
{
    SourceApi::AssignLines(EditSource(), lines);
}

void TCustomEasyEdit::SetText(const QString &text)
{
    SourceApi::SetText(EditSource(), text);
}

TCustomEasyParser *TCustomEasyEdit::Parser() const
{
    return SourceApi::Parser(EditSource());
}

void TCustomEasyEdit::SetParser(TCustomEasyParser *value)
{
    SourceApi::SetParser(EditSource(), value);
}

bool TCustomEasyEdit::ReadOnly() const
{
    return SourceApi::ReadOnly(EditSource());
}
void TCustomEasyEdit::SetReadOnly(bool value)
{
    SourceApi::SetReadOnly(EditSource(), value);
}

TEasySourceOptions TCustomEasyEdit::SourceOptions() const
{
    return SourceApi::Options(EditSource());
}

void TCustomEasyEdit::SetSourceOptions(TEasySourceOptions value)
{
    SourceApi::SetOptions(EditSource(), value);
}

QPoint TCustomEasyEdit::CurrentPosition() const
{
    return SourceApi::Caret(EditSource());
}

void TCustomEasyEdit::SetCurrentPosition(QPoint value)
{
    SourceApi::JumpTo(EditSource(), value);
}

QPoint TCustomEasyEdit::CharacterPos() const
{
    return EditSource()->GetCharacterPos();
}
bool TCustomEasyEdit::Modified() const
{
    return EditSource()->Modified();
}
void TCustomEasyEdit::SetModified(bool value)
{
    EditSource()->SetModified(value);
}
bool TCustomEasyEdit::CanUndo() const
{
    return EditSource()->UndoAvailable();
}
bool TCustomEasyEdit::CanRedo() const
{
    return EditSource()->RedoAvailable();
}
TEasyLineBreak TCustomEasyEdit::LineBreak() const
{
    return EditSource()->Strings().LineBreak();
}
void TCustomEasyEdit::SetLineBreak(TEasyLineBreak value)
{
    EditSource()->Strings().SetLineBreak(value);
}

void TCustomEasyEdit::SetOverwrite(bool value)
{
    if (value == OverwriteMode)
        return;
    TCustomEasyEditSource *s = EditSource();
    SourceApi::BeginUpdate(s);
    OverwriteMode = value;
    s->AddState(csInsModeChanged);
    SourceApi::EndUpdate(s);
    // Every view paints its caret in the new shape.
    for (TCustomEasyEdit *e : editors())
        e->viewport()->update();
}

void TCustomEasyEdit::EditSourceChanged()
{
    recomputeLineNumberWidth();
    EnsureCaretVisible();
    UpdateCaret();
    FSelType = TEasySelType::slNone;
    FSelRect = TRect{};
    FSearchRect = TRect{};
    FPainter->FontChanged();
    IndentPainter().EditorSourceChanged();
    if (FWordWrap) {
        FWrapLine = -1;
        FWindowLine = 0;
        RebuildWrap(0, INT_MAX, false);
    }
    pagesFollowEdit(0); // EasyEditorPages.cpp: another document, other pages
    tellSourceWhatToKeep();
    bindMacroReplay();
    updateScrollBars();
    invalidateAll();
}

// ---------------------------------------------------------------------------
// Notifications from the source

void TCustomEasyEdit::SourceChanged(TCustomEasyEditSource *sender, TEasyOperationRec *op)
{
    TCustomEasyEditSource *s = EditSource();
    if (sender != s)
        return;
    if (op) {
        // Word-wrap navigation and changed-width tracking belong to the wrap code; the
        // view follows text edits with its stored positions and selection.
        if (op->Operation == oprUpdateBlock && op->HasBlock)
            followBlockUpdate(SourceApi::BlockUpdate(*op));
        else if (op->Operation == oprNavigate && FWordWrap && !FSkipNavigate && IsActiveEdit())
            wrapNavigate(*op); // EasyEditorWrap.cpp
        else if (op->Operation == oprUpdateLines && op->Pt.x() >= 0)
            InvalidateLines(op->Pt.x(), op->Pt.y()); // colours corrected by the parse
        return;
    }

    FTabMapLine = -1;
    const TEasyEditSourceStates st = SourceApi::State(s);
    const bool edit = (st & csEdit);
    if (edit || (st & csVisibleChanged)) {
        rewrapAfterEdit();                               // EasyEditorWrap.cpp
        pagesFollowEdit(SourceApi::FirstChangedLine(s)); // EasyEditorPages.cpp
    }
    const bool active = IsActiveEdit();
    if ((st & csCountChanged) && FHideScrollBars) {
        // The setter applies the limit, counted in rows under word wrap.
        SetWindowLine(FWindowLine);
    }
    if (edit || (st & csParagraphChanged) || (st & csVisibleChanged)) {
        FBlockStart = QPoint(-1, -1);
        FVertNavigateFlag = false;
        TrackChangedLines(SourceApi::FirstChangedLine(s), SourceApi::LastChangedLine(s));
        InvalidateLines(SourceApi::FirstChangedLine(s), SourceApi::LastChangedLine(s));
    } else if ((st & csBookMarkChanged) || (st & csLineStyleChanged)) {
        InvalidateLines(SourceApi::FirstChangedLine(s), SourceApi::LastChangedLine(s));
    }
    if ((st & csUndo) && !SourceApi::PlayingMacro(s))
        SetSelection(TRect{}, TEasySelType::slNone);
    if (((st & csPositionChanged) && active) || edit) {
        const QPoint oldPos = FLastCaret;
        const QPoint pos = CurrentPosition();
        if (FLineDivider->Options().has(TEasyLineDividerOption::ldHighlightCurrentLine) &&
            oldPos.y() != pos.y()) {
            InvalidateLines(oldPos.y(), oldPos.y());
            InvalidateLines(pos.y(), pos.y());
        }
        if (FSelUpdateCount <= 0 && !FOptions.has(TEasyEditorOption::eoPersistentBlocks) &&
            !SourceApi::PlayingMacro(s))
            SetSelection(TRect{}, TEasySelType::slNone);
        if (FSearchUpdateCount <= 0)
            SetSearchRect(TRect{});
        if (FEndOfLineUpdateCount <= 0)
            FLineEnd.FPos = false;
        if (active) {
            if (s->JumpingToBookMark() && FOptions.has(TEasyEditorOption::eoCenterOnBookmark))
                CenterCurrentLine(true);
            else
                EnsureCaretVisible();
            UpdateCaret();
        }
        recomputeLineNumberWidth();
        updateScrollBars();
    }
    if (edit)
        IndentPainter().EditorSourceChanged();
    if ((st & csReadOnlyChanged) && FOptions.has(TEasyEditorOption::eoUseReadOnlyColor))
        invalidateAll();
    if ((st & csParserChanged)) {
        TCustomEasyParser *p = Parser();
        const TColor dc = p ? SourceApi::ParserDefaultColor(p) : platform::clNone;
        if (p && dc != platform::clNone && dc != FColor && !FNeedPrint) {
            FColor = dc;
            FPainter->FontChanged();
        }
        if (p)
            SourceApi::AssignEditorColors(p, *FColors);
        FPainter->FontChanged();
        invalidateAll();
    }
    if ((st & csVisibleChanged)) {
        updateScrollBars();
        invalidateAll();
    }
    if (Parser() || SourceApi::LiveSpellActive(s)) {
        const int first = PointOfRow(TopRow()).y();
        parseForView(first, first + std::max(RowsShown(), 1) + 100);
    }
    FLastCaret = CurrentPosition();
    if ((st & csPositionChanged) || edit)
        CheckIncrementalSearch();
    DoSourceChanged(st);
    if ((st & csPositionChanged) || edit)
        SelectionChanged();
}

void TCustomEasyEdit::DoSourceChanged(TEasyEditSourceStates state)
{
    if (OnSourceChanged)
        OnSourceChanged(this, state);
}

void TCustomEasyEdit::SelectionChanged()
{
    // A selection hidden by the toggle comes back only if nothing changed in between.
    FSelectionStored = false;
    // The tag-block match first: it sets the intervals the bracket match pairs within.
    if (FOptions2.has(TEasyEditorOption2::eoHighlightSpecialWords) ||
        FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        UpdateSpecialWordMatch();
    if (FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        UpdateBracketMatch();
    // The rulers show the page the caret is on now.
    UpdateRulers();
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TCustomEasyEdit::followBlockUpdate(const TEasyBlockUpdate &u)
{
    for (auto &sp : FStoredPositions) {
        int x = sp.second.x(), y = sp.second.y();
        FollowBlockUpdate(x, y, u);
        sp.second = QPoint(x, y);
    }
    if (FSelType == TEasySelType::slStream) {
        TRect r = FSelRect;
        FollowBlockUpdate(r.Left, r.Top, u);
        FollowBlockUpdate(r.Right, r.Bottom, u);
        if (SourceApi::UpdateCount(EditSource()) > 0) {
            FSelRect = r;
            if (IsSelectionEmpty(r, FSelType, FOptions.has(TEasyEditorOption::eoReduceBlockSel))) {
                FSelType = TEasySelType::slNone;
                FSelRect = TRect{};
            }
        } else {
            SetSelRect(r);
        }
    }
}

int TCustomEasyEdit::AddStoredPosition(QPoint p)
{
    const int h = FNextStoredHandle++;
    FStoredPositions.emplace_back(h, p);
    return h;
}

QPoint TCustomEasyEdit::StoredPosition(int handle) const
{
    for (const auto &sp : FStoredPositions)
        if (sp.first == handle)
            return sp.second;
    return QPoint(-1, -1);
}

void TCustomEasyEdit::RemoveStoredPosition(int handle)
{
    FStoredPositions.erase(std::remove_if(FStoredPositions.begin(), FStoredPositions.end(),
                                          [&](const auto &sp) { return sp.first == handle; }),
                           FStoredPositions.end());
}

// ---------------------------------------------------------------------------
// Options and settings

void TCustomEasyEdit::SetOptions(TEasyEditorOptions value)
{
    if (value == FOptions)
        return;
    const int oldGutter = FGutter->GetWidth();
    const bool marginWrap = FOptions.has(TEasyEditorOption::eoBreakWordsAtMargin) !=
                            value.has(TEasyEditorOption::eoBreakWordsAtMargin);
    FOptions = value;
    tellSourceWhatToKeep();
    if (marginWrap)
        rewrapKeepingTop(); // EasyEditorWrap.cpp
    updateScrollBars();
    recomputeLineNumberWidth();
    if (FGutter->GetWidth() != oldGutter) {
        FBackground->Changed();
        FGutter->Background().Changed();
    }
    invalidateAll();
}

void TCustomEasyEdit::tellSourceWhatToKeep()
{
    // The source is only ever told to keep its brackets and special words, never to drop
    // them: another view of it may still need them.
    TCustomEasyEditSource *s = EditSource();
    const bool brackets = FOptions.has(TEasyEditorOption::eoHighlightBrackets);
    if (brackets && !s->NeedBrackets())
        s->SetNeedBrackets(true);
    if ((brackets || FOptions2.has(TEasyEditorOption2::eoHighlightSpecialWords) ||
         FOptions2.has(TEasyEditorOption2::eoCodeCollapseSpecialWords)) &&
        !s->NeedSpecialWords())
        s->SetNeedSpecialWords(true);
}

void TCustomEasyEdit::SetOptions2(TEasyEditorOptions2 value)
{
    if (value == FOptions2)
        return;
    FOptions2 = value;
    tellSourceWhatToKeep();
    invalidateAll();
}

void TCustomEasyEdit::SetCollapseOptions(TEasyCollapseOptions value)
{
    if (value == FCollapseOptions)
        return;
    FCollapseOptions = value;
    SourceApi::SetUseCollapsingMarks(EditSource(),
                                     value.has(TEasyCollapseOption::coPaintCollapsedButtons));
    invalidateAll();
}

void TCustomEasyEdit::SetBlockSelMode(TEasyBlockSelMode value)
{
    FBlockSelMode = value;
    SetSelection(FSelRect, FSelType);
}

void TCustomEasyEdit::SetBorderColor(TColor value)
{
    if (value == FBorderColor)
        return;
    FBorderColor = value;
    invalidateAll();
}

void TCustomEasyEdit::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomEasyEdit::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    if (TCustomEasyParser *p = Parser())
        SourceApi::ParserColorChanged(p, value);
    invalidateAll();
}

void TCustomEasyEdit::SetFont(const QFont &value)
{
    FFont = value;
    QAbstractScrollArea::setFont(FFont);
    DoFontChange();
}

void TCustomEasyEdit::DoFontChange()
{
    FPainter->FontChanged();
    recomputeLineNumberWidth(true);
    rewrapKeepingTop(); // EasyEditorWrap.cpp
    updateScrollBars();
    UpdateRulers(); // the text area may start elsewhere with wider line numbers
    invalidateAll();
}

void TCustomEasyEdit::SetDrawLineBookmarks(bool value)
{
    if (value == FDrawLineBookmarks)
        return;
    FDrawLineBookmarks = value;
    invalidateAll();
}

void TCustomEasyEdit::SetHideCaret(bool value)
{
    FHideCaret = value;
    UpdateCaret();
}

void TCustomEasyEdit::SetHideScrollBars(bool value)
{
    if (value == FHideScrollBars)
        return;
    FHideScrollBars = value;
    SetScrollBars(FScrollBars); // the bars' policy follows, then their ranges
    SetWindowLine(FWindowLine);
    SetWindowChar(FWindowChar);
}

void TCustomEasyEdit::SetHideSelection(bool value)
{
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    InvalidateSelection(FSelRect, FSelType);
}

void TCustomEasyEdit::SetMaxScrollPos(int value)
{
    value = std::max(0, value);
    if (value == FMaxScrollPos)
        return;
    FMaxScrollPos = value;
    updateScrollBars();
}

void TCustomEasyEdit::SetPageType(TEasyPageType value)
{
    if (value == FPageType)
        return;
    // Page layout scrolls in pixels, the other types in rows: the top row stays on top.
    const int top = TopRow();
    FPageType = value;
    FWindowLine = 0;
    FWindowChar = 0;
    PageTypeChanged();
    SetTopRow(top);
    EditSource()->SetUsePages(value != TEasyPageType::ptNormal);
}

void TCustomEasyEdit::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    const bool h = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    const bool v = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    const Qt::ScrollBarPolicy on = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setHorizontalScrollBarPolicy(h ? on : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? on : Qt::ScrollBarAlwaysOff);
    updateScrollBars();
}

void TCustomEasyEdit::SetUseGlobalSettings(bool value)
{
    if (value == FUseGlobalSettings)
        return;
    FUseGlobalSettings = value;
    // The shared settings registry holds no object that serves an editor, so nothing
    // is applied.
}

bool TCustomEasyEdit::SettingsQuery(TEasySettingsQuery q) const
{
    const TEasySourceOptions o = SourceOptions();
    switch (q) {
    case TEasySettingsQuery::LiveSpell:
        return ((o)&srLiveSpell);
    case TEasySettingsQuery::HighlightUrls:
        return ((o)&srHighlightUrls);
    case TEasySettingsQuery::AllowHiddenLines:
        return ((o)&srAllowHiddenLines);
    case TEasySettingsQuery::PagesShown:
        return FPageType != TEasyPageType::ptNormal;
    case TEasySettingsQuery::HasSelection:
        return FSelType != TEasySelType::slNone;
    case TEasySettingsQuery::HasSearchRect:
        return !IsNullRect(FSearchRect);
    }
    return false;
}

void TCustomEasyEdit::SettingsAction(TEasySettingsAction a)
{
    // Rows that break at the margin follow it.
    if (FWordWrap && WrapWidth() > 0 && std::max(FMargin->Position(), 1) != FWrapWidthUsed)
        rewrapKeepingTop();
    switch (a) {
    case TEasySettingsAction::Repaint:
    case TEasySettingsAction::RepaintMinimap:
        invalidateAll();
        break;
    case TEasySettingsAction::LayoutPages:
        FPages->PageChanged(0);
        invalidateAll();
        break;
    case TEasySettingsAction::ApplyRulers:
        applyRulerSettings(); // EasyEditorRuler.cpp
        invalidateAll();
        break;
    case TEasySettingsAction::LayoutLineNumbers:
        recomputeLineNumberWidth(true);
        invalidateAll();
        break;
    case TEasySettingsAction::RepaintBackgrounds:
        if (FBackground)
            FBackground->Changed();
        if (FGutter)
            FGutter->Background().Changed();
        break;
    case TEasySettingsAction::RepaintSelection:
        InvalidateSelection(FSelRect, FSelType);
        break;
    case TEasySettingsAction::RepaintSearchRect:
        InvalidateSelection(FSearchRect, TEasySelType::slStream);
        break;
    }
}

// ---------------------------------------------------------------------------
// Selection

void TCustomEasyEdit::AdjustSelType(TEasySelType &selType) const
{
    selType = editor::AdjustSelType(selType, FBlockSelMode, FWordWrap);
}

void TCustomEasyEdit::SetSelection(const TRect &rect, TEasySelType type)
{
    TCustomEasyEditSource *s = EditSource();
    if (s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        s->AddMacroRecordEx2(oprMacroSetSelection, int(type), 0);
    AdjustSelType(type);
    if (type == FSelType && rect == FSelRect)
        return;
    InvalidateSelection(FSelRect, FSelType);
    if (CanSelect()) {
        FSelRect = rect;
        FSelType = type;
        if (IsSelectionEmpty(rect, type, FOptions.has(TEasyEditorOption::eoReduceBlockSel))) {
            FSelType = TEasySelType::slNone;
        } else if (type == TEasySelType::slStream && !((SourceOptions()) & srBeyondEol) &&
                   rect.Top == rect.Bottom) {
            // Without positions past the line end, a selection that starts at the end
            // holds nothing.
            const int len = ShownLineLength(rect.Top);
            if (rect.Left >= len && rect.Right > rect.Left)
                FSelType = TEasySelType::slNone;
        }
    } else {
        FSelType = TEasySelType::slNone;
    }
    if (FSelType == TEasySelType::slNone) {
        FSelRect = TRect{};
        FLineEnd.FTopLeft = FLineEnd.FBottomRight = false;
    }
    InvalidateSelection(FSelRect, FSelType);
    if (SourceApi::UpdateCount(EditSource()) == 0)
        SelectionChanged();
}

void TCustomEasyEdit::SetSearchRect(const TRect &value)
{
    if (value == FSearchRect)
        return;
    InvalidateSelection(FSearchRect, TEasySelType::slStream);
    FSearchRect = value;
    InvalidateSelection(FSearchRect, TEasySelType::slStream);
}

bool TCustomEasyEdit::InsideBlock(int aChar, int aLine) const
{
    int from = 0, to = 0;
    if (FSelType == TEasySelType::slNone)
        return false;
    if (FSelType == TEasySelType::slStream)
        return InsideStream(FSelRect, aChar, aLine);
    return SelectionRangeOfLine(FSelRect, FSelType, aLine,
                                FOptions.has(TEasyEditorOption::eoReduceBlockSel), from, to) &&
           aChar >= from && aChar < to;
}

bool TCustomEasyEdit::InsideSearchRect(int aChar, int aLine) const
{
    if (IsNullRect(FSearchRect))
        return false;
    return InsideStream(FSearchRect, aChar, aLine);
}

bool TCustomEasyEdit::IsSelectionEdge(int aChar, int aLine) const
{
    return editor::IsSelectionEdge(FSelRect, FSelType, aChar, aLine);
}

void TCustomEasyEdit::SelectBlock(bool extend, TEasySelType selType, const bool *lineEnd,
                                  const std::function<void()> &navigate, QPoint oldPos)
{
    AdjustSelType(selType);
    const TRect current = FSelRect;
    const bool edge = IsSelectionEdge(oldPos.x(), oldPos.y()) && FSelType != TEasySelType::slNone;
    ++FSelUpdateCount;
    if (navigate)
        navigate();
    ++FEndOfLineUpdateCount;
    const QPoint pos = CurrentPosition();
    const TRect r = ExtendSelection(current, selType, extend, edge, oldPos, pos, FWordWrap);
    SetSelection(r, selType);
    --FEndOfLineUpdateCount;
    --FSelUpdateCount;
    if (FSelType != TEasySelType::slNone) {
        if (pos == QPoint(FSelRect.Left, FSelRect.Top))
            FLineEnd.FTopLeft = FLineEnd.FPos;
        else if (pos == QPoint(FSelRect.Right, FSelRect.Bottom))
            FLineEnd.FBottomRight = FLineEnd.FPos;
        if (lineEnd) {
            if (oldPos == QPoint(FSelRect.Left, FSelRect.Top))
                FLineEnd.FTopLeft = *lineEnd;
            else if (oldPos == QPoint(FSelRect.Right, FSelRect.Bottom))
                FLineEnd.FBottomRight = *lineEnd;
        }
    }
    InvalidateSelection(FSelRect, FSelType);
}

void TCustomEasyEdit::InvalidateSelection(const TRect &rect, TEasySelType selType)
{
    if (selType == TEasySelType::slNone || IsNullRect(rect))
        return;
    InvalidateMinimapLines(std::min(rect.Top, rect.Bottom), std::max(rect.Top, rect.Bottom));
    // Only the area the selection covers: a long selection changed by a character repaints
    // little more than that character's row.
    const int lh = std::max(1, rowHeight()), cw = std::max(1, charWidth());
    const QRect view = viewport()->rect();
    QPoint a(rect.Left, rect.Top), b(rect.Right, rect.Bottom);
    if (selType == TEasySelType::slStream && (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x())))
        std::swap(a, b);
    QPoint pa = TextToPixelPoint(a);
    QPoint pb = TextToPixelPoint(b);
    if (pa.y() == MaxInt || pb.y() == MaxInt) {
        InvalidateLines(std::min(rect.Top, rect.Bottom), std::max(rect.Top, rect.Bottom));
        return;
    }
    auto update = [&](int left, int top, int right, int bottom) {
        const QRect r = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(view);
        if (!r.isEmpty())
            viewport()->update(r);
    };
    // The edges of the text beside a row: the page's in page layout.
    auto edges = [&](int y, int &left, int &right) {
        left = TextRect().x();
        right = TextRect().right() + 1;
        if (PageLayoutShown()) {
            const QPoint p = PixelToTextPoint(QPoint(left, y));
            const TEasyPage *pg = FPages->GetPageAt(p, true);
            if (pg) {
                left = std::max(0, pg->PageRect().left());
                right = std::min(view.right() + 1, pg->PageRect().right() + 1);
            }
        }
    };
    if (pa.x() == MaxInt)
        pa.setX(TextRect().x());
    if (pb.x() == MaxInt)
        pb.setX(TextRect().right() + 1);
    if (selType == TEasySelType::slBlock || pa.y() == pb.y()) {
        update(std::min(pa.x(), pb.x()), std::min(pa.y(), pb.y()), std::max(pa.x(), pb.x()) + cw,
               std::max(pa.y(), pb.y()) + lh);
        return;
    }
    int left, right;
    edges(pa.y(), left, right);
    update(pa.x(), pa.y(), right, pa.y() + lh); // the first row, to the right edge
    if (pb.y() > pa.y() + lh) {
        edges(pa.y() + lh, left, right);
        update(left, pa.y() + lh, right, pb.y()); // the rows between
    }
    edges(pb.y(), left, right);
    update(left, pb.y(), pb.x() + cw, pb.y() + lh); // the last row, to its end
}

// ---------------------------------------------------------------------------
// Geometry

int TCustomEasyEdit::rowHeight() const
{
    return FPainter->GetDefaultLineHeight();
}
int TCustomEasyEdit::charWidth() const
{
    return FPainter->GetDefaultCharWidth();
}

int TCustomEasyEdit::LineCount() const
{
    return PaintLineCount();
}

int TCustomEasyEdit::VisibleLineCount() const
{
    // The end-of-file mark is painted on a row of its own below the last line.
    const bool eofRow = FOptions.has(TEasyEditorOption::eoPaintFormattingMarks) &&
                        !GetFormattingMark(LineCount(), TEasyFormattingMark::fmEof).isEmpty();
    return DisplayRowCount() + (eofRow ? 1 : 0);
}

void TCustomEasyEdit::recomputeLineNumberWidth(bool force)
{
    if (FInLengthUpdate)
        return;
    // Lines are numbered from 1 + StartFrom. Numbers painted below the end of the file
    // go on down the window, so the digits must fit the number on its bottom row too.
    int last = std::max(1, LineCount()) + FLineNumbers->StartFrom();
    if (FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintBeyondEof) &&
        !PageLayoutShown() && !FInWordWrapUpdate) {
        const int bottomRow = TopRow() + viewport()->height() / std::max(1, rowHeight());
        last = std::max(last, PointOfRow(bottomRow).y() + 1 + FLineNumbers->StartFrom());
    }
    const int digits = std::max(1, int(QString::number(last).size()));
    if (!force && digits == FLineNumberLength)
        return;
    const QScopedValueRollback<bool> busy(FInLengthUpdate, true);
    FLineNumberLength = digits;
    const int old = FLineNumberWidth;
    // The numbers start 5 pixels into their column and keep Indent pixels from the text.
    FLineNumberWidth = FLineNumbers->Visible() ? digits * charWidth() + FLineNumbers->Indent() +
                                                     FLineNumbers->LeftIndent() + 5
                                               : 0;
    FGutter->SetLineNumbersOnGutter(
        FLineNumbers->Visible() &&
        FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintOnGutter));
    if (old != FLineNumberWidth) {
        rewrapKeepingTop(); // the text area's width changed
        invalidateAll();
    }
}

QRect TCustomEasyEdit::TextRect() const
{
    int left = FGutter->GetWidth();
    if (FLineNumbers->Visible() &&
        !FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintOnGutter))
        left += FLineNumberWidth;
    left += 2;
    const int right = std::max(0, viewport()->width() - FMiniMap->GetFullWidth());
    return QRect(left, 0, std::max(0, right - left), viewport()->height());
}

QPoint TCustomEasyEdit::TextToPixelPoint(QPoint textPoint) const
{
    if (PageLayoutShown())
        return pageTextToPixel(textPoint); // EasyEditorPages.cpp
    if (FWordWrap) {
        const int cw = charWidth(), lh = rowHeight();
        const int row = RowOfPoint(textPoint, FLineEnd.FPos);
        const QPoint start = PointOfRow(row);
        const int x = textPoint.x() == MaxInt
                          ? MaxInt
                          : TextRect().x() +
                                (textPoint.x() - (start.y() == textPoint.y() ? start.x() : 0)) * cw;
        return QPoint(x, textPoint.y() == MaxInt ? MaxInt : (row - FWindowLine) * lh);
    }
    const QPoint p = FPainter->TextToPixelPoint(textPoint, QPoint(FWindowChar, FWindowLine), false,
                                                FLineEnd.FPos);
    const int x = p.x() == MaxInt ? MaxInt : p.x() - FWindowChar * charWidth() + TextRect().x();
    return QPoint(x, p.y());
}

QPoint TCustomEasyEdit::PixelToTextPoint(QPoint pixel) const
{
    if (PageLayoutShown())
        return pagePixelToText(pixel); // EasyEditorPages.cpp
    if (FWordWrap) {
        const int cw = std::max(1, charWidth()), lh = std::max(1, rowHeight());
        const int row = FWindowLine + std::max(0, pixel.y()) / lh;
        const int rel = std::max(0, pixel.x() - TextRect().x());
        QPoint p = PointOfRow(row, rel / cw + (rel % cw > cw / 2 ? 1 : 0));
        p.setX(std::min(p.x(), lineEndOfRow(row)));
        return p;
    }
    const int x = pixel.x() - TextRect().x() + FWindowChar * charWidth();
    return FPainter->PixelToTextPoint(QPoint(x, pixel.y()), QPoint(0, FWindowLine), MaxInt, false,
                                      false, false, false);
}

void TCustomEasyEdit::SetWindowLine(int value)
{
    value = std::max(0, std::min(value, MaxWindowLine()));
    if (value == FWindowLine)
        return;
    const int oldLine = FWindowLine;
    FWindowLine = value;
    FInScrollUpdate = true;
    verticalScrollBar()->setValue(value);
    FInScrollUpdate = false;
    if (Parser()) {
        const int first = PointOfRow(TopRow()).y();
        parseForView(first, first + RowsShown() + 100);
    }
    ScrollWindowContent(oldLine, FWindowChar);
    // Other lines on screen may be wider or narrower: the horizontal bar spans them.
    if (spansShownLines(*this))
        updateScrollBars();
    // Numbers painted beyond the end of the file grow as the window goes down.
    if (FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintBeyondEof))
        recomputeLineNumberWidth();
    UpdateRulers();
}

void TCustomEasyEdit::SetWindowChar(int value)
{
    value = FWordWrap && !PageLayoutShown() ? 0 : std::clamp(value, 0, MaxWindowChar());
    if (value == FWindowChar)
        return;
    const int oldChar = FWindowChar;
    FWindowChar = value;
    if (spansShownLines(*this)) {
        updateScrollBars(); // the range grows with the view
    } else {
        FInScrollUpdate = true;
        horizontalScrollBar()->setValue(value);
        FInScrollUpdate = false;
    }
    ScrollWindowContent(FWindowLine, oldChar);
    UpdateRulers();
}

void TCustomEasyEdit::EnsureCaretVisible()
{
    EnsureVisible(CurrentPosition()); // EasyEditorNav.cpp
}

namespace {

// Qt repaints a scroll bar whenever its steps are set, changed or not: the bars are set
// again after many keys (the range follows the widest line shown), and a bar repainted
// for nothing, with the frame and the corner behind it, cost a key more than its text.
void setSteps(QScrollBar *Bar, int Single, int Page)
{
    if (Bar->singleStep() != Single)
        Bar->setSingleStep(Single);
    if (Bar->pageStep() != Page)
        Bar->setPageStep(Page);
}

} // namespace

// A bar covers positions 0 to (maximum - page + 1), as the system's bars do: the thumb at
// its end shows the last row at the bottom, while the scroll commands may go further.
// With HideScrollBars a bar whose maximum is below its page has nothing to scroll and
// is hidden (the policy is "as needed" then).
void TCustomEasyEdit::updateScrollBars()
{
    if (PageLayoutShown()) {
        // Pixels over the laid-out pages: a bar's page is the window, a step a row or a
        // character.
        FInScrollUpdate = true;
        QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
        v->setRange(0, MaxWindowLine());
        setSteps(v, std::max(1, rowHeight()), std::max(1, viewport()->height()));
        v->setValue(FWindowLine);
        h->setRange(0, MaxWindowChar());
        setSteps(h, std::max(1, charWidth()), std::max(1, viewport()->width()));
        h->setValue(FWindowChar);
        FInScrollUpdate = false;
        return;
    }
    FInScrollUpdate = true;
    QScrollBar *v = verticalScrollBar();
    const int rows = std::max(1, RowsShown());
    const int maxRow = MaxVisibleLine();
    setSteps(v, v->singleStep(), rows);
    v->setRange(0, std::max(0, maxRow - rows + 1));
    v->setValue(TopRow());
    QScrollBar *h = horizontalScrollBar();
    const int cols = ColumnsShown();
    int hMax = FMaxScrollPos;
    if (FPageType != TEasyPageType::ptPageLayout) {
        if (FWordWrap) {
            // Rows wrap inside the window unless they break at a margin beyond it.
            const bool beyond =
                FOptions.has(TEasyEditorOption::eoBreakWordsAtMargin) &&
                viewport()->width() < std::max(1, FMargin->Position()) * std::max(1, charWidth());
            hMax = beyond ? FMaxScrollPos : 0;
        } else if (FHideScrollBars) {
            hMax = std::max(FWindowChar + cols - 1, GetMaxLineWidth());
        } else {
            // A fixed extent drew a thumb over half the bar in a window that shows every
            // line whole, as if there were more to see. The bar spans the lines on screen
            // (measured here, cheaply, rather than the whole file) and the view's own
            // position; the arrows still scroll further, and the range follows.
            hMax = std::max(FWindowChar + cols - 1, widestShownLine(*this));
        }
    }
    setSteps(h, h->singleStep(), cols);
    h->setRange(0, std::max(0, hMax - cols + 1));
    h->setValue(FWindowChar);
    FInScrollUpdate = false;
}

void TCustomEasyEdit::scrollContentsBy(int, int)
{
    if (FInScrollUpdate)
        return;
    // Only a value the view does not show yet moves it: a bar whose range ends before
    // the view's position must not pull the view back.
    QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
    if (PageLayoutShown()) {
        if (v->value() != std::clamp(FWindowLine, v->minimum(), v->maximum()))
            SetWindowLine(v->value());
    } else if (v->value() != std::clamp(TopRow(), v->minimum(), v->maximum())) {
        SetTopRow(v->value());
    }
    if (h->value() != std::clamp(FWindowChar, h->minimum(), h->maximum()))
        SetWindowChar(h->value());
}

void TCustomEasyEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Word wrap follows the viewport's own resize (viewportEvent).
    FBackground->Changed();
    FGutter->Background().Changed();
    updateScrollBars();
    // A taller or wider window may leave less to scroll under HideScrollBars.
    SetWindowLine(FWindowLine);
    SetWindowChar(FWindowChar);
    // A taller window shows more numbers below the end of the file.
    if (event->size().height() != event->oldSize().height())
        recomputeLineNumberWidth();
    UpdateRulers(); // EasyEditorRuler.cpp
}

void TCustomEasyEdit::InvalidateLines(int fromLine, int toLine)
{
    if (fromLine < 0)
        fromLine = 0;
    if (toLine < fromLine)
        std::swap(fromLine, toLine);
    if (PageLayoutShown()) {
        invalidateLinesInPages(fromLine, toLine); // EasyEditorPages.cpp
        return;
    }
    const int lh = rowHeight();
    const int top = (RowOfPoint(QPoint(0, fromLine), false) - TopRow()) * lh;
    const long long bottom =
        toLine == MaxInt
            ? viewport()->height()
            : (long long)(RowOfPoint(QPoint(MaxInt, toLine), true) - TopRow() + 1) * lh;
    InvalidateMinimapLines(fromLine, toLine);
    const int t = std::max(0, top);
    const int b = int(std::min<long long>(bottom, viewport()->height()));
    if (b > t)
        viewport()->update(QRect(0, t, viewport()->width(), b - t));
}

void TCustomEasyEdit::invalidateAll()
{
    FMiniMap->InvalidateLines(0, MaxInt);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Caret

// The caret shows while the editor has the focus, or while its popup list holds the
// focus for it.
bool TCustomEasyEdit::caretOwned() const
{
    return isEnabled() && (HasEditFocus() || FPopupFlag);
}

void TCustomEasyEdit::UpdateCaret()
{
    FCaretVisible = true;
    if (caretOwned() && !FHideCaret)
        FCaretTimer.start();
    else
        FCaretTimer.stop();
    // A caret move repaints the cells the caret leaves and the ones it comes to, not
    // the window: the rows a move changes otherwise (the current line, a selection,
    // the brackets) are repainted by what changed them.
    if (PageLayoutShown()) {
        viewport()->update();
        return;
    }
    const QRect now = caretCellRect();
    if (!FCaretCells.isEmpty())
        viewport()->update(FCaretCells);
    if (!now.isEmpty())
        viewport()->update(now);
    FCaretCells = now;
}

QRect TCustomEasyEdit::caretCellRect() const
{
    const QPoint p = TextToPixelPoint(CurrentPosition());
    if (p.x() == MaxInt || p.y() == MaxInt)
        return QRect();
    const QSize sz = FPainter->GetCaretSize();
    return QRect(p.x() - 1, p.y(), sz.width() + 2, sz.height())
        .intersected(QRect(QPoint(0, 0), viewport()->size()));
}

void TCustomEasyEdit::blinkCaret()
{
    FCaretVisible = !FCaretVisible;
    FCaretCells = caretCellRect();
    viewport()->update(FCaretCells);
}

void TCustomEasyEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    setActiveEdit(EditSource(), this);
    FocusGained(); // EasyEditorEvents.cpp
}

void TCustomEasyEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    FocusLost(); // EasyEditorEvents.cpp
}

void TCustomEasyEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && font() != FFont) {
        FFont = font();
        DoFontChange();
    }
    if (event->type() == QEvent::EnabledChange) {
        if (FOptions.has(TEasyEditorOption::eoUseDisabledColor))
            invalidateAll();
        SetSelection(TRect{}, TEasySelType::slNone);
        UpdateCaret(); // a disabled editor shows no caret
    }
}

// ---------------------------------------------------------------------------
// Painting

bool TCustomEasyEdit::PaintFocused() const
{
    return hasFocus();
}

TColor TCustomEasyEdit::PaintBackgroundColor() const
{
    if (!isEnabled() && FOptions.has(TEasyEditorOption::eoUseDisabledColor))
        return FColors->DisabledColor();
    if (ReadOnly() && FOptions.has(TEasyEditorOption::eoUseReadOnlyColor))
        return FColors->ReadOnlyColor();
    return FColor;
}

void TCustomEasyEdit::paintEvent(QPaintEvent *event)
{
    if (FUpdateCount > 0)
        return;
    const QScopedValueRollback<bool> rows(FPaintingRows, true);
    QPainter p(viewport());
    // A scroll leaves two strips to paint (the uncovered rows and the minimap): each is
    // painted on its own rather than the rectangle that spans both.
    FPaintingEvent = true;
    FMinimapPaintedInEvent = false;
    FPaintEventHasText =
        event->region().boundingRect().left() < viewport()->width() - FMiniMap->GetFullWidth();
    for (const QRect &r : event->region()) {
        p.save();
        p.setClipRect(r);
        paintPass(p, r);
        p.restore();
    }
    FPaintingEvent = false;
    FMinimapPaintedInEvent = false;
}

QImage TCustomEasyEdit::Render()
{
    QImage img(viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    const QScopedValueRollback<bool> rows(FPaintingRows, true);
    QPainter p(&img);
    paintPass(p, img.rect());
    return img;
}

// paintView and the gutter are in EasyEditorPaint.cpp.

// ---------------------------------------------------------------------------
// Paint host: what the painter reads of the document

int TCustomEasyEdit::PaintLineCount() const
{
    return SourceApi::LineCount(EditSource());
}

QString TCustomEasyEdit::PaintLineText(int line) const
{
    // While the view paints its rows, a very long line is read where it is shown: the
    // painter reads the columns it paints (and the line's first ones) and no others,
    // and decoding all of such a line for every paint would cost what the line costs.
    if (FPaintingRows && !FWordWrap && !PageLayoutShown()) {
        const int cw = std::max(1, charWidth());
        constexpr int margin = 256;
        const int from = std::max(0, FWindowChar - margin);
        return SourceApi::ShownLineWindow(EditSource(), line, from,
                                          FWindowChar - from + viewport()->width() / cw + margin);
    }
    return SourceApi::ShownLine(EditSource(), line);
}

int TCustomEasyEdit::ShownLineLength(int line) const
{
    return SourceApi::ShownLength(EditSource(), line);
}

std::uint16_t TCustomEasyEdit::PaintTokenStyle(int line, int column) const
{
    TCustomEasyEditSource *s = EditSource();
    if (!s->LineTabs(line))
        return s->Strings().GetData(line, column + 1);
    // Columns are read left to right along a row. Up to the first tab a column is its
    // character; from there the map is built as far as a column is asked for, not for
    // the whole line, which may be megabytes long with the view near its start.
    const QStringView raw = s->Strings().LineView(line);
    if (FTabMapLine != line) {
        FTabMap.clear();
        FTabScanEnd = 0;
        FTabFirst = -1;
        FTabMapLine = line;
    }
    if (column < 0)
        return NoTokenCode;
    if (FTabFirst < 0) {
        if (column < FTabScanEnd)
            return s->Strings().GetData(line, column + 1);
        const int end =
            int(std::min<qsizetype>(raw.size(), std::max(column + 1, FTabScanEnd + 4096)));
        const qsizetype tab = raw.sliced(FTabScanEnd, end - FTabScanEnd).indexOf(u'\t');
        if (tab < 0) {
            FTabScanEnd = end;
            return column < end ? s->Strings().GetData(line, column + 1) : NoTokenCode;
        }
        FTabFirst = FTabScanEnd + int(tab);
        FTabNextIndex = FTabNextCol = FTabFirst;
        if (column < FTabFirst)
            return s->Strings().GetData(line, column + 1);
    } else if (column < FTabFirst) {
        return s->Strings().GetData(line, column + 1);
    }
    TTabStopList &tabs = s->TabStopList();
    while (FTabNextCol <= column && FTabNextIndex < raw.size()) {
        const int i = FTabNextIndex++;
        const int next =
            raw[i] == u'\t' ? std::max(FTabNextCol + 1, tabs.Get(FTabNextCol)) : FTabNextCol + 1;
        for (; FTabNextCol < next; ++FTabNextCol)
            FTabMap.push_back(i);
    }
    const size_t k = size_t(column - FTabFirst);
    if (k >= FTabMap.size())
        return NoTokenCode;
    return s->Strings().GetData(line, FTabMap[k] + 1);
}

int TCustomEasyEdit::PaintLineStyle(int line) const
{
    return SourceApi::LineStyleOf(EditSource(), line);
}

bool TCustomEasyEdit::PaintLineReadOnly(int line) const
{
    return SourceApi::LineReadOnly(EditSource(), line);
}

QVector<int> TCustomEasyEdit::PaintBookmarkColumns(int line) const
{
    return SourceApi::BookmarkColumns(EditSource(), line);
}

bool TCustomEasyEdit::PaintLiveSpell() const
{
    return SourceApi::LiveSpellActive(EditSource());
}

bool TCustomEasyEdit::PaintHighlightUrls() const
{
    return ((SourceOptions()) & srHighlightUrls);
}

bool TCustomEasyEdit::PaintAllowHiddenLines() const
{
    return ((SourceOptions()) & srAllowHiddenLines);
}

int TCustomEasyEdit::PaintRealToVisibleLine(int line) const
{
    if (!PaintAllowHiddenLines())
        return line;
    return SourceApi::RealToVisible(EditSource(), line);
}

int TCustomEasyEdit::PaintVisibleToRealLine(int row) const
{
    if (!PaintAllowHiddenLines())
        return row;
    return SourceApi::VisibleToReal(EditSource(), row);
}

bool TCustomEasyEdit::PaintHasParser() const
{
    return Parser() != nullptr;
}

int TCustomEasyEdit::PaintStyleCount() const
{
    TCustomEasyParser *p = Parser();
    return p ? SourceApi::StyleCount(p) : 0;
}

bool TCustomEasyEdit::PaintStyleAttributes(int style, TEasyStyleAttr &attr) const
{
    TCustomEasyParser *p = Parser();
    if (!p || !SourceApi::StyleAttributes(p, style, attr))
        return false;
    if (!FColorPrinting) // EasyEditorRuler.cpp
        attr.FontColor = attr.BkColor = platform::clNone;
    return true;
}

bool TCustomEasyEdit::PaintSelectionOfLine(int line, int &fromCol, int &toCol) const
{
    if (FSelType == TEasySelType::slNone)
        return false;
    return SelectionRangeOfLine(FSelRect, FSelType, line,
                                FOptions.has(TEasyEditorOption::eoReduceBlockSel), fromCol, toCol);
}

bool TCustomEasyEdit::PaintInSearchRect(int column, int line) const
{
    return InsideSearchRect(column, line);
}

void TCustomEasyEdit::PaintCustomStyle(int line, int column, int style, const QString &s,
                                       QStringView run, TEasyStyleAttr &attr) const
{
    TCustomEasyParser *p = Parser();
    if (!p || !p->CustomStyleFunction())
        return;
    TEasyColor bk = attr.BkColor, fc = attr.FontColor;
    TEasyFontStyles fs =
        TEasyFontStyles((attr.Bold ? fsBold : 0) | (attr.Italic ? fsItalic : 0) |
                        (attr.Underline ? fsUnderline : 0) | (attr.StrikeOut ? fsStrikeOut : 0));
    p->CustomStyleFunction()(p, const_cast<TCustomEasyEdit *>(this), column, line, 0, style, s,
                             column + 1, run.toString(), QString(), bk, fc, fs);
    attr.BkColor = bk;
    attr.FontColor = fc;
    attr.Bold = fs & fsBold;
    attr.Italic = fs & fsItalic;
    attr.Underline = fs & fsUnderline;
    attr.StrikeOut = fs & fsStrikeOut;
}

void TCustomEasyEdit::PaintGetDrawStyle(int line, int column, std::uint16_t &style) const
{
    DoGetDrawStyle(line, column, style);
}

bool TCustomEasyEdit::PaintSplitDraw(int line, int column) const
{
    return DoSplitDraw(line, column);
}

void TCustomEasyEdit::DoGetDrawStyle(int line, int aChar, std::uint16_t &style) const
{
    if (OnGetDrawStyle)
        OnGetDrawStyle(const_cast<TCustomEasyEdit *>(this), line, aChar, style);
}

bool TCustomEasyEdit::DoSplitDraw(int line, int aChar) const
{
    bool split = false;
    if (OnSplitDraw)
        OnSplitDraw(const_cast<TCustomEasyEdit *>(this), line, aChar, split);
    return split;
}

} // namespace editor
