#pragma once

// The auto-complete list, the editor's popup hint and the small painter both
// use to show "mini-RTF" items: plain text in which RTF groups and character
// controls colour and embolden parts of an item. A lone "|" in an item is an
// invisible column separator that lines the items up in columns.

#include "editor/EasyRtf.h"
#include "editor/EasyRtfImport.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace editor {

// Pixels per inch of the primary screen (96 without a screen).
int EasyScreenPPI();
// The width of the tab column SimulateTab widens the first run to.
int EasyTabColumnWidth();

// One element of a parsed mini-RTF string. The first element of a chain is a
// header whose sizes are the totals of the runs that follow it.
struct TEasyRtfInfo {
    int Width = 0;
    int Height = 0;
    int BaseLine = 0;
    int FColor = 0;
    int FFontColor = 0;
    TFontStyles FStyle;
    QString FString;
    int ImageIndex = 0;
    std::unique_ptr<TEasyRtfInfo> Next;
    // The measured width of the run. Column alignment rewrites the width of
    // separators, so laying out the columns again has to start from this.
    int NaturalWidth = 0;

    TEasyRtfInfo() = default;
    TEasyRtfInfo(const TEasyRtfInfo &) = delete;
    TEasyRtfInfo &operator=(const TEasyRtfInfo &) = delete;
    // Frees the chain without recursing once per element.
    ~TEasyRtfInfo();

    bool IsSeparator() const { return FString == QLatin1String("|"); }
};
using TEasyRtfChain = std::unique_ptr<TEasyRtfInfo>;
using TEasyRtfList = std::vector<TEasyRtfChain>;

// A deep copy of a whole chain (every element, its text, relinked).
TEasyRtfChain CopyRtfChain(const TEasyRtfInfo *header);
TEasyRtfList CopyRtfList(const TEasyRtfList &list);

// Keeps one font for each combination of name, size, style and colour.
class TEasyRtfFontManager {
public:
    const QFont &FindFont(const QString &name, int size, TFontStyles style, int color);
    int Count() const { return int(FFontList.size()); }

private:
    struct Entry {
        QString Name;
        int Size;
        TFontStyles Style;
        int Color;
        QFont Font;
    };
    std::vector<std::unique_ptr<Entry>> FFontList;
};

class TEasyRtfPainter {
public:
    TEasyRtfPainter();
    TEasyRtfPainter(const TEasyRtfPainter &) = delete;
    TEasyRtfPainter &operator=(const TEasyRtfPainter &) = delete;
    ~TEasyRtfPainter();

    void AssignFont(const QFont &font, int color = clWindowText);
    TEasyRtfInfo *AddRtfString(const QString &s);
    TEasyRtfInfo *InsertRtfString(int index, const QString &s);
    void DeleteRtfString(int index);
    void ClearRtfStrings();
    // -1 treats every chain.
    void SimulateTab(int index);
    // Importing replaces the painter's chains with a copy of list; exporting
    // sets list to a copy of the painter's chains.
    void ImportExportList(TEasyRtfList &list, bool import);
    QString ReadCodeString(int itemIndex, int offset) const;
    static void PaintToCanvas(QPainter &canvas, const QRect &rect, bool imageBox, bool selected,
                              bool fillBackground, const TEasyRtfInfo *header);

    int Count() const { return int(FList.size()); }
    TEasyRtfInfo *Chain(int index) const
    {
        return index >= 0 && index < Count() ? FList[size_t(index)].get() : nullptr;
    }
    TEasyRtfFontManager &FontManager() { return *FFontManager; }

private:
    TEasyRtfChain Parse(const QString &s);
    void ParseText(const QString &text, TCustomEasyEditorAttributes *attributes);

    TEasyRtfInfo *FInfo = nullptr;
    TEasyRtfInfo *FPInfo = nullptr;
    TEasyRtfList FList;
    std::unique_ptr<TEasyRtfImporter> FParser;
    std::unique_ptr<TEasyRtfFontManager> FFontManager;
};

// The images of list items. Listeners learn of its end through destroyed().
class TEasyImageList : public QObject {
public:
    explicit TEasyImageList(QObject *parent = nullptr) : QObject(parent) {}
    int Count() const { return int(FImages.size()); }
    int Add(const QPixmap &image)
    {
        FImages.push_back(image);
        return Count() - 1;
    }
    const QPixmap &Image(int index) const { return FImages[size_t(index)]; }
    void Draw(QPainter &canvas, const QRect &box, int index) const;

private:
    std::vector<QPixmap> FImages;
};

// The popup list: rows of mini-RTF items, one selected and focused row.
class TEasyListBox : public QAbstractScrollArea {
public:
    using TKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
    using TKeyPressEvent = std::function<void(QObject *sender, QChar &key)>;
    using TNotifyEvent = std::function<void(QObject *sender)>;
    using TMouseEvent = std::function<void(QObject *sender, Qt::MouseButton button,
                                           Qt::KeyboardModifiers shift, QPoint pos)>;

    explicit TEasyListBox(QWidget *owner = nullptr);
    ~TEasyListBox() override;

    int AddRtfString(const QString &s, int imageIndex);
    int InsertRtfString(int index, const QString &s, int imageIndex);
    void DeleteItem(int index);
    void Clear();
    void ClearItems() { Clear(); }
    void ImportExportList(TEasyRtfList &list, bool import, const QStringList &strings);
    void SimulateTAB(int index) { FPainter->SimulateTab(index); }
    QString ReadCodeString(int offset) const;
    int AdjustColumns();
    int ItemHeight() const;
    int GetSelectedIndex() const;
    void SetSelectedIndex(int index);
    int GetImageIndex(int index) const;
    void SetImageIndex(int index, int value);
    void DefaultKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void ScaleForPPI(int newPPI);

    TEasyImageList *Images() const { return FImages; }
    void SetImages(TEasyImageList *images);

    const QStringList &Items() const { return FItems; }
    TEasyRtfInfo *ItemChain(int index) const
    {
        return index >= 0 && index < int(FItemChains.size()) ? FItemChains[size_t(index)] : nullptr;
    }
    TEasyRtfPainter &Painter() { return *FPainter; }

    // The tree's node count: how many rows the list shows.
    int RootNodeCount() const { return FNodeCount; }
    void SetRootNodeCount(int count);
    int DefaultNodeHeight() const { return FNodeHeight; }
    void SetDefaultNodeHeight(int height);
    int FocusedIndex() const { return FFocused; }
    void ScrollIntoView(int index);
    int TopIndex() const;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseUp;

    int PreviousPPI = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void UpdateScrollBar();
    int RowAt(int y) const;
    void FocusRow(int row);

    std::unique_ptr<TEasyRtfPainter> FPainter;
    QPointer<TEasyImageList> FImages;
    QStringList FItems;
    std::vector<TEasyRtfInfo *> FItemChains; // not owned: they live in the painter
    int FNodeCount = 0;
    int FNodeHeight = 18;
    int FFocused = -1;
    bool FSelected = false;
};

// A timer whose tick calls OnTimer; an exception in OnTimer goes to the
// exception handler and does not stop the timer.
class TEasyTimer {
public:
    TEasyTimer();
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned value);
    void SetOnTimer(std::function<void()> handler);
    bool Armed() const { return FTimer.isActive(); }
    virtual void Timer();
    virtual ~TEasyTimer() = default;

    static inline std::function<void(const std::exception &)> ExceptionHandler;

private:
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    std::function<void()> FOnTimer;
    QTimer FTimer;
};

enum TEasyHintWindowMode { ehwmHint, ehwmColor };
enum TEasyHintState { hstShow, hstHide, hstOnShow };

class TEasyHintWindow : public QWidget {
public:
    explicit TEasyHintWindow(QWidget *parent = nullptr);
    ~TEasyHintWindow() override;

    TEasyHintWindowMode Mode() const { return FMode; }
    void SetMode(TEasyHintWindowMode mode) { FMode = mode; }
    int HintColor() const { return FHintColor; }
    void SetHintColor(int color) { FHintColor = color; }

    // The size the text needs, without the frame (20 x 20 for a swatch).
    QSize CalcHintSize(const QString &text);
    void ActivateHint(const QRect &rect, const QString &text);
    QString Text() const { return FText; }
    void SetText(const QString &text);
    // The lines of the caption that are drawn, one chain each.
    int LineCount() const { return int(FStrings.size()); }
    TEasyRtfInfo *LineChain(int index) const { return FPainter->Chain(index); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TEasyHintWindowMode FMode = ehwmHint;
    int FHintColor = clWhite;
    bool FDisableUpdate = false;
    QString FText;
    QStringList FStrings;
    std::unique_ptr<TEasyRtfPainter> FPainter;
};

// The editor's hint: shows text or a colour swatch near a point after a pause
// and hides it again when the pointer leaves or the hide pause runs out.
class TEasyHint {
public:
    TEasyHint();
    virtual ~TEasyHint();
    TEasyHint(const TEasyHint &) = delete;
    TEasyHint &operator=(const TEasyHint &) = delete;

    void ActivateHint(const QString &text);
    void ActivateHintAtPos(QPoint point, const QString &text);
    void ActivateColorHintAtPos(QPoint point, int color);
    void CancelHint();
    void HideHintWindow();
    QSize GetSize(const QString &text);
    void EnableTimer() { FTimer.SetEnabled(true); }
    void DisableTimer() { FTimer.SetEnabled(false); }
    // One tick of the timer.
    void Tick();

    bool Visible() const;
    void SetVisible(bool value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TEasyHintWindowMode GetMode() const { return FHintWindow->Mode(); }
    unsigned Interval() const { return FTimer.Interval(); }
    void SetInterval(unsigned value) { FTimer.SetInterval(value); }
    TEasyHintWindow *HintWindow() const { return FHintWindow.get(); }
    TEasyHintState State() const { return FHintState; }
    int TimerDelay() const { return FTimerDelay; }
    QRect HintRect() const { return FHintRect; }
    bool TimerEnabled() const { return FTimer.Enabled(); }

    virtual void DoVisibleChanged();
    virtual bool IsMouseInHint(const QRect &rect, QPoint point) const;

    bool AutoHide = true;
    bool Immediate = true;
    bool UseShortPause = false;
    bool UseHintRect = false;
    std::function<void(TEasyHint *)> OnVisibleChanged;
    // Where the pointer is; tests put a fake pointer here.
    std::function<QPoint()> CursorPos;
    // The application's hint pauses, in milliseconds.
    int HintPause = 500;
    int HintShortPause = 50;
    int HintHidePause = 2500;

private:
    QRect FHintRect;
    TEasyHintState FHintState = hstHide;
    int FTimerDelay = 0;
    int FHintDelta = 0;
    QString FCaption;
    TEasyTimer FTimer;
    std::unique_ptr<TEasyHintWindow> FHintWindow;
};

} // namespace editor
