#pragma once

// Code templates (named snippets the user calls up by typing their name) with
// their file form, and the contents of the editor's popup list: the item
// texts, their plain codes, images and which of them the list shows.

#include "editor/EasyPopup.h"

#include <QIODevice>
#include <QPointer>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace editor {

// Reading a template file that is not in the expected form.
class EEasyStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TEasyCodeTemplate {
    QString Name;
    QString Desc;
    QStringList Code;
};

class TEasyPopupWindow;

class TEasyCodeTemplates {
public:
    int Count() const { return int(FItems.size()); }
    TEasyCodeTemplate &Items(int index) { return FItems.at(size_t(index)); }
    const TEasyCodeTemplate &Items(int index) const { return FItems.at(size_t(index)); }
    TEasyCodeTemplate &Add();
    void Clear() { FItems.clear(); }
    void Delete(int index);

    // The file form: the collection as a textual component stream. A stream
    // that fails to read throws EEasyStreamError and leaves the templates as
    // they were.
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    void LoadFromFile(const QString &fileName);
    // Written to a sibling temporary file and renamed over the target; throws
    // EEasyStreamError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;
    QByteArray SaveToText() const;
    void LoadFromText(const QByteArray &text);

    static QString TemplateToString(const TEasyCodeTemplate &item);
    // Fills strings (with each template's index in objects) and the popup's
    // code strings with the templates for the typed prefix s; the index of the
    // single exact match, else -1.
    int TemplateToStrings(QStringList &strings, std::vector<int> &objects, const QString &s) const;
    // Stable sort by name, ignoring case.
    void CustomSort();

    TEasyPopupWindow *PopupWindow = nullptr;

private:
    std::vector<TEasyCodeTemplate> FItems;
};

class TEasyPopupWindow {
public:
    TEasyPopupWindow();

    const QStringList &Strings() const { return FStrings; }
    // The object of each item (a template index for template lists).
    const std::vector<int> &Objects() const { return FObjects; }
    void SetStrings(const QStringList &strings, const std::vector<int> &objects = {});
    void ClearStrings() { SetStrings({}); }
    QStringList &CodeStrings() { return FCodeStrings; }
    const QStringList &CodeStrings() const { return FCodeStrings; }

    void Assign(const TEasyPopupWindow &source);

    int GetImageIndex(int index) const;
    void SetImageIndex(int index, int value);
    bool GetItemVisible(int index) const;
    void SetItemVisible(int index, bool value);
    void ResetItemState()
    {
        FImageIndexes.clear();
        FVisibleItems.clear();
    }
    TEasyImageList *Images() const { return FImages; }
    void SetImages(TEasyImageList *value) { FImages = value; }

    int Width;
    int Height;
    bool SizeAble = true;
    bool AdjustSize = true;
    int DropDownCount = 8;
    bool CloseOnSingleClick = false;
    bool FFilterStrings = false;
    bool FChanged = false;

private:
    QStringList FStrings;
    std::vector<int> FObjects;
    QStringList FCodeStrings;
    QPointer<TEasyImageList> FImages;
    std::vector<int> FImageIndexes;
    std::vector<bool> FVisibleItems;
};

// The first item that begins with word, ignoring case and the bold group
// opener items are written with; -1 when none does.
int FindPopupItemIn(const QStringList &strings, const QString &word);

// Filter mode: puts into the list exactly the items whose code begins with
// word (all of them for an empty word), keeping their order and images, and
// takes out the rest.
void FilterPopupItems(TEasyPopupWindow &popup, TEasyListBox &list, const QString &word);

} // namespace editor
