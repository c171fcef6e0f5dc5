// Upper-cases the selection; counts and reports the documents opened.
int opened = 0;

// The reference parameter lets the caller's own variable grow: counted(opened, 1) takes opened
// from 0 to 1 before OnOpen puts it into its message.
void counted(int &n, int step) { n += step; }

void UpperSelection(TObject sender)
{
    string s = Editor.SelText;
    Editor.SelText = UpperCase(s);
    Script.Status = "Changed " + IntToStr(Length(s)) + " characters";
}

void OnOpen(TScriptableDocumentWindow doc)
{
    counted(opened, 1);
    Script.Message("Opened " + ExtractFileName(doc.FileName) + " (" + IntToStr(opened) + ")");
}

Script.RegisterDocumentAction("Text", "Upper Selection", "", "UpperSelection");
Script.ConnectSignal("document_open", "OnOpen");
