#pragma once
// Spell checking of an editor's text. A spell checker walks a control's text
// through a TControlParser, which knows how to read, select, replace and skip
// words in that control; TEasyAddictParser is the parser for the code editor.
// TSpeller answers whether a word is acceptable; THunspellSpeller does so
// with a hunspell dictionary.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

class QWidget;
class Hunspell;

namespace editor {

class TCustomEasyEdit;

enum class TPositionType { ptCurrent, ptEnd };

// What a spell checker needs of the control it checks. Positions are
// (X, Y): X a 1-based character index into the current line, Y the line.
class TControlParser {
public:
    virtual ~TControlParser() = default;
    virtual void Initialize(QWidget *EditControl) = 0;
    virtual QChar GetChar() = 0;
    virtual QString GetLine() = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
    virtual void SetPosition(int XPos, int YPos, TPositionType PosType) = 0;
    virtual void GetPosition(int &XPos, int &YPos) = 0;
    // The word of Length characters that ends just before the position.
    virtual void SelectWord(int Length) = 0;
    virtual void ReplaceWord(const QString &Replacement, int State) = 0;
    virtual void IgnoreWord(int State) = 0;
    virtual void CenterSelection() = 0;
    virtual void GetCursorPosition(int &XPos, int &YPos) = 0;
    virtual void GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd,
                                      int &YPosEnd) = 0;
    virtual void GetControlScreenPosition(QRect &ControlPosition) = 0;
    virtual void GetSelectionScreenPosition(QRect &SelectionPosition) = 0;
    virtual void UndoLast(int State, int UndoAction, int &UndoData) = 0;
};

class TEasyAddictParser : public TControlParser {
public:
    TCustomEasyEdit *Edit() const { return FEdit; }

    // EditControl must be a TCustomEasyEdit (anything else leaves no editor).
    void Initialize(QWidget *EditControl) override;
    void Initialize(TCustomEasyEdit *EditControl);
    QChar GetChar() override;
    QString GetLine() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    void SetPosition(int XPos, int YPos, TPositionType PosType) override;
    void GetPosition(int &XPos, int &YPos) override;
    void SelectWord(int Length) override;
    void ReplaceWord(const QString &Replacement, int State) override;
    void IgnoreWord(int State) override;
    void CenterSelection() override;
    void GetCursorPosition(int &XPos, int &YPos) override;
    void GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd, int &YPosEnd) override;
    void GetControlScreenPosition(QRect &ControlPosition) override;
    void GetSelectionScreenPosition(QRect &SelectionPosition) override;
    void UndoLast(int State, int UndoAction, int &UndoData) override;
    virtual bool LoadLine();

private:
    int lineCount() const;
    // Character index of a line to the editor's column (tabs kept as tabs).
    int column(int line, int index) const;
    int index(int line, int column) const;

    TCustomEasyEdit *FEdit = nullptr;
    QPoint FPt{0, 0};
    QPoint FEndPt{0, 0};
    bool FEnd = false;
    QString FLine;
    int FIndex = -1;
    int FLength = 0;
    int FCount = 0;
    bool FDirty = true;
};

// A source of spelling answers.
class TSpeller {
public:
    virtual ~TSpeller() = default;
    virtual bool WordAcceptable(const QString &Word) = 0;
    // Words the user excluded: wrong even when the dictionary knows them.
    virtual bool UseExcludeList() const { return false; }
    virtual bool WordExcluded(const QString &Word)
    {
        (void)Word;
        return false;
    }
    virtual QStringList Suggestions(const QString &Word) = 0;
};

// True for an empty word; otherwise the speller accepts it and, when its
// exclude list is in use, does not exclude it.
bool SpellWordAcceptable(TSpeller &Speller, const QString &Word);

class THunspellSpeller : public TSpeller {
public:
    // Loads Name.aff and Name.dic from the first folder that has both
    // (the system's hunspell and myspell folders); Loaded() tells.
    explicit THunspellSpeller(const QString &Language = QStringLiteral("en_US"));
    THunspellSpeller(const QString &AffFile, const QString &DicFile);
    ~THunspellSpeller() override;
    bool Loaded() const { return bool(FHunspell); }
    static QStringList DictionaryFolders();

    bool WordAcceptable(const QString &Word) override;
    bool UseExcludeList() const override { return !FExcluded.empty(); }
    bool WordExcluded(const QString &Word) override { return FExcluded.count(Word) > 0; }
    QStringList Suggestions(const QString &Word) override;
    // Accepted for the rest of the session ("ignore all").
    void IgnoreAll(const QString &Word) { FIgnored.insert(Word); }
    void Exclude(const QString &Word) { FExcluded.insert(Word); }

private:
    void load(const QString &AffFile, const QString &DicFile);
    std::string encode(const QString &Word) const;
    QString decode(const std::string &Word) const;

    std::unique_ptr<Hunspell> FHunspell;
    bool FUtf8 = true;
    QString FEncoding;
    std::set<QString> FIgnored;
    std::set<QString> FExcluded;
};

// One answer of the user for a misspelled word.
struct TSpellDecision {
    enum Kind { Ignore, Replace, Stop } Action = Ignore;
    QString Replacement;
};
using TSpellAsk =
    std::function<TSpellDecision(const QString &Word, const QStringList &Suggestions)>;

// Walks the control's words from the start (or the parser's current
// position), selects each word the speller rejects, shows it and asks what
// to do. Returns the number of words reported.
int RunSpellCheck(TControlParser &Parser, QWidget *Control, TSpeller &Speller,
                  const TSpellAsk &Ask);

} // namespace editor
