#pragma once

// Lets the program options read and write a highlighter's colour scheme
// without the foundation knowing the editor's classes.

#include "editor/EasyParserStyles.h"
#include "foundation/services.h"

namespace editor {

class TEasyParserStylesAccess : public foundation::TParserStylesAccess {
public:
    explicit TEasyParserStylesAccess(TEasyEditorParser &Parser) : FParser(Parser) {}

    TEasyEditorParser &Parser() const { return FParser; }

    QString ComponentName() const override;
    int RuleCount() const override;
    QStringList TokenNames() const override;
    bool GetStyle(const QString &Name, foundation::TParserStyleColors &Out) const override;
    void SetStyle(const QString &Name, const foundation::TParserStyleColors &Colors) override;

private:
    TEasyEditorParser &FParser;
};

} // namespace editor
