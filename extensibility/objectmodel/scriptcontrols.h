#pragma once

// The window controls and helper classes plug-ins build their panels with:
// edits, memos, rich edits, tree views, open dialogs, string lists and image
// lists, each made with `<Class>.Create(AOwner)`, with the members plug-ins
// use on them (selection, clipboard, text attributes, caret, encodings,
// item height). A control sits on its owner (a dock panel, a component of
// the main window or another control) and goes with the plug-in that made
// it.

#include <QImage>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

class QTextEdit;
class QTreeWidgetItem;
class QWidget;

namespace extensibility {

class TPluginScript;
class TScriptableBitmap;
class TScriptableStringList;

// The widget a control made with Owner as owner goes into, or null.
QWidget *ScriptHostWidget(QObject *Owner);

class TScriptableControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    TScriptableControl(QWidget *Widget, QWidget *Host, TPluginScript *Owner);
    ~TScriptableControl() override;

    QWidget *Widget() const { return FWidget; }

    QString Name() const;
    void SetName(const QString &Value);
    bool Visible() const;
    void SetVisible(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString Hint() const;
    void SetHint(const QString &Value);
    int Left() const;
    void SetLeft(int Value);
    int Top() const;
    void SetTop(int Value);
    int Width() const;
    void SetWidth(int Value);
    int Height() const;
    void SetHeight(int Value);

    Q_INVOKABLE void Show();
    Q_INVOKABLE void Hide();
    Q_INVOKABLE void SetFocus();
    Q_INVOKABLE void Free();

protected:
    QWidget *live() const;

private:
    QPointer<QWidget> FWidget;
};

// TEdit (one line), TMemo (plain text) and TRichEdit (formatted text).
class TScriptableEdit : public TScriptableControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE SetSelLength)
    Q_PROPERTY(QString SelText READ SelText WRITE SetSelText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QObject *SelAttributes READ SelAttributes WRITE SetSelAttributes)
    Q_PROPERTY(QObject *Lines READ Lines)
    // Runs after every change of the text, the user's or the script's (a
    // function, or its name).
    Q_PROPERTY(QJSValue OnChange READ OnChange WRITE SetOnChange)
public:
    enum TKind { Edit, Memo, RichEdit };
    TScriptableEdit(TKind Kind, QWidget *Host, TPluginScript *Owner);

    QString Text() const;
    void SetText(const QString &Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    QString SelText() const;
    void SetSelText(const QString &Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // Rich edits only: the selection's text attributes.
    QObject *SelAttributes();
    void SetSelAttributes(QObject *Value);
    // Memos and rich edits: their lines as a string list.
    QObject *Lines();
    QJSValue OnChange() const { return FOnChange; }
    void SetOnChange(const QJSValue &Value) { FOnChange = Value; }

    Q_INVOKABLE void CopyToClipboard();
    Q_INVOKABLE void PasteFromClipboard();
    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void Clear();
    // Rich edits: the caret's column (x) and line (y), both from 0.
    Q_INVOKABLE QVariantMap GetCaretPos();
    Q_INVOKABLE void SetCaretPos(int x, int y);

private:
    TKind FKind;
    class TTextAttributes *FAttributes = nullptr;
    TScriptableStringList *FLines = nullptr;
    QJSValue FOnChange;
};

// The text attributes of a rich edit's selection: reading gives the
// selection's, writing changes the selection.
class TTextAttributes : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Pitch READ Pitch WRITE SetPitch)
    Q_PROPERTY(bool Protected READ Protected WRITE SetProtected)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    // Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
public:
    TTextAttributes(TScriptableEdit *Edit, QTextEdit *Text);

    int Color() const;
    void SetColor(int Value);
    int Height() const;
    void SetHeight(int Value);
    QString Name() const;
    void SetName(const QString &Value);
    int Pitch() const;
    void SetPitch(int Value);
    bool Protected() const { return FProtected; }
    void SetProtected(bool Value) { FProtected = Value; }
    int Size() const;
    void SetSize(int Value);
    int Style() const;
    void SetStyle(int Value);
    void Assign(const TTextAttributes &Other);

private:
    QPointer<QTextEdit> FText;
    bool FProtected = false;
};

class TScriptableTreeView : public TScriptableControl {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    TScriptableTreeView(QWidget *Host, TPluginScript *Owner);
    int Count() const;
    Q_INVOKABLE void SetItemHeight(int Height);
    // A top-level item, or a child of the item at ParentIndex (in the
    // order Add made them); its index.
    Q_INVOKABLE int Add(const QString &Text, int ParentIndex = -1);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE int ItemHeight() const;

private:
    std::vector<QTreeWidgetItem *> FItems;
};

class TScriptableStringList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
public:
    explicit TScriptableStringList(QObject *Parent);

    // The lines; a bound list reads them from its control first.
    mutable QStringList Items;

    // Ties the list to a control's lines (a memo's Lines): every member reads
    // them from Pull first and hands a changed list to Push.
    using TPull = std::function<QStringList()>;
    using TPush = std::function<void(const QStringList &)>;
    void Bind(TPull Pull, TPush Push);

    int Count() const;
    QString Text() const;
    void SetText(const QString &Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    Q_INVOKABLE int Add(const QString &S);
    Q_INVOKABLE void Insert(int Index, const QString &S);
    Q_INVOKABLE void Delete(int Index);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE QString Get(int Index) const;
    // List.Strings[i], as PascalScript writes it; assigning goes to Put.
    Q_INVOKABLE QString Strings(int Index) const { return Get(Index); }
    Q_INVOKABLE void Put(int Index, const QString &S);
    Q_INVOKABLE int IndexOf(const QString &S) const;
    Q_INVOKABLE void Sort();
    Q_INVOKABLE void LoadFromFile(const QString &FileName);
    Q_INVOKABLE void SaveToFile(const QString &FileName);
    // Encodings 0 ANSI, 1 UTF-8 with byte-order mark, 2 UTF-8 without, 3
    // UTF-16; other numbers mean ANSI.
    Q_INVOKABLE void LoadFromFileWithEncoding(const QString &Filename, int Encoding);
    Q_INVOKABLE void SaveToFileWithEncoding(const QString &Filename, int Encoding);
    Q_INVOKABLE void Free();

private:
    bool check(int Index, bool End = false) const;
    void pull() const;
    void push();
    void sortItems();
    bool FSorted = false;
    TPull FPull;
    TPush FPush;
};

class TScriptableOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FFileName)
    Q_PROPERTY(QString Filter MEMBER FFilter)
    Q_PROPERTY(QString InitialDir MEMBER FInitialDir)
    Q_PROPERTY(QString Title MEMBER FTitle)
    Q_PROPERTY(QString DefaultExt MEMBER FDefaultExt)
    Q_PROPERTY(bool MultiSelect MEMBER FMultiSelect)
public:
    explicit TScriptableOpenDialog(TPluginScript *Owner);
    // Shows the dialog; True when the user chose a file.
    Q_INVOKABLE bool Execute();
    // The files chosen, a string list the dialog keeps.
    Q_INVOKABLE QObject *Files();
    Q_INVOKABLE void Free() { deleteLater(); }

    // The chooser Execute uses; tests put one in that answers at once.
    using TChooser = std::function<QStringList(const TScriptableOpenDialog &)>;
    static TChooser &Chooser();

    QString FFileName, FFilter, FInitialDir, FTitle, FDefaultExt;
    bool FMultiSelect = false;

private:
    TScriptableStringList *FFiles;
};

class TScriptableImageList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int Count READ Count)
    // Runs after every change of the pictures (a function, or its name).
    Q_PROPERTY(QJSValue OnChange READ OnChange WRITE SetOnChange)
public:
    explicit TScriptableImageList(TPluginScript *Owner);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    QJSValue OnChange() const { return FOnChange; }
    void SetOnChange(const QJSValue &Value) { FOnChange = Value; }

    Q_INVOKABLE int Add(QObject *Image, QObject *Mask = nullptr);
    Q_INVOKABLE int AddIcon(QObject *Image);
    Q_INVOKABLE int AddMasked(QObject *Image, int MaskColor);
    Q_INVOKABLE int AddImage(QObject *Value, int Index);
    Q_INVOKABLE void AddImages(QObject *Value);
    Q_INVOKABLE void Insert(int Index, QObject *Image, QObject *Mask = nullptr);
    Q_INVOKABLE void InsertIcon(int Index, QObject *Image);
    Q_INVOKABLE void InsertMasked(int Index, QObject *Image, int MaskColor);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void Delete(int Index);
    Q_INVOKABLE bool GetBitmap(int Index, QObject *Image);
    Q_INVOKABLE void GetIcon(int Index, QObject *Image);
    Q_INVOKABLE void Move(int CurIndex, int NewIndex);
    Q_INVOKABLE void Replace(int Index, QObject *Image, QObject *Mask = nullptr);
    // Index -1 adds the icon at the end.
    Q_INVOKABLE void ReplaceIcon(int Index, QObject *Image);
    Q_INVOKABLE void ReplaceMasked(int Index, QObject *NewImage, int MaskColor);
    Q_INVOKABLE void SetSize(int AWidth, int AHeight);
    Q_INVOKABLE void Draw(QObject *Canvas, int X, int Y, int Index, bool Enabled = true);
    Q_INVOKABLE void Free() { deleteLater(); }

private:
    bool check(int Index);
    // The list's images in a picture (a strip of them, or one fitted to the
    // size), see-through where Mask is white or the picture has MaskColor.
    std::vector<QImage> pieces(QObject *Image, QObject *Mask, int MaskColor);
    // An icon's picture at the list's size, none for no icon.
    std::vector<QImage> iconPiece(QObject *Image);
    int insert(int Index, std::vector<QImage> Images);
    void replace(int Index, std::vector<QImage> Images);
    void changed();
    int FWidth = 16, FHeight = 16;
    std::vector<QImage> FImages;
    QJSValue FOnChange;
};

// The class objects: `TEdit.Create(AOwner)` and the like.
class TControlClass : public QObject {
    Q_OBJECT
public:
    enum TWhat { Edit, Memo, RichEdit, TreeView, StringList, OpenDialog, ImageList };
    TControlClass(TWhat What, TPluginScript *Owner);
    Q_INVOKABLE QObject *Create(QObject *AOwner = nullptr);

private:
    TWhat FWhat;
    TPluginScript *FOwner;
};

// Puts the class objects on the plug-in's engine.
void RegisterControlClasses(TPluginScript &Owner);

} // namespace extensibility
