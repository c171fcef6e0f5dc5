/*
 * Lets the search code walk the open document windows by index. Each call asks the form manager
 * anew, so no list is kept here and an index holds only while the windows stay the same.
 */
#include "search/find/findengine.h"

#include "documents/hooks/dochooks.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"

namespace search {

namespace {

// The document windows in the order of their tabs.
class TOpenDocuments : public TSearchDocuments {
public:
    int Count() const override { return documents::FormManager().GetFormCount(); }
    int ActiveIndex() const override
    {
        documents::TChildFormList &m = documents::FormManager();
        return m.IndexOf(m.ActiveChild());
    }
    editor::TCustomEasyEdit *Editor(int Index) const override
    {
        // An index without a window gives null, which callers must expect.
        documents::TChildForm *f = documents::FormManager().GetChild(Index);
        return f ? f->Editor : nullptr;
    }
    QString ResultName(int Index) const override
    {
        documents::TChildForm *f = documents::FormManager().GetChild(Index);
        if (!f)
            return {};
        // An untitled document is named by its caption after a star, others by FName.
        return f->IsUntitled() ? QLatin1Char('*') + f->FCaption : f->FName;
    }
    void Activate(int Index) override
    {
        if (documents::TChildForm *f = documents::FormManager().GetChild(Index))
            f->Show();
    }
};

} // namespace

TSearchDocuments &OpenDocuments()
{
    // Created on the first call and shared by all callers, who must not delete it.
    static TOpenDocuments docs;
    return docs;
}

} // namespace search
