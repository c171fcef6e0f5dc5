// Upper-cases the selection; counts and reports the documents opened.
var opened = 0;

function counted(n, step) { return n + step; }

function UpperSelection(Sender) {
    var s = Editor.SelText;
    Editor.SelText = s.toUpperCase();
    Script.Status = 'Changed ' + s.length + ' characters';
}

function OnOpen(Doc) {
    opened = counted(opened, 1);
    Script.Message('Opened ' + ExtractFileName(Doc.FileName) + ' (' + opened + ')');
}

Script.RegisterDocumentAction('Text', 'Upper Selection', '', 'UpperSelection');
Script.ConnectSignal('document_open', 'OnOpen');
