// A small plug-in: one document command that inserts a greeting from its
// options, a setting it keeps up to date, and handlers of two signals.
/*$INCLUDE lib/strings.js*/
/*$IF build < 0*/
This line would not compile; the guard takes it out on every build.
/*$IFEND*/

Script.RegisterDocumentAction("Sample", "Insert Greeting", "", "InsertGreeting");
Script.ConnectSignal("document_open", "OnDocumentOpen");
Script.ConnectSignal("keypress", "OnKeyPress");

function InsertGreeting(Sender) {
    Editor.BeginEditing();
    Editor.SelText = decorate(Script.ReadSetting("Greeting", "Hello"));
    Editor.EndEditing();
    var uses = parseInt(Script.ReadSetting("Uses", "0"), 10) + 1;
    Script.WriteSetting("Uses", String(uses));
    Script.Status = "Greeting inserted " + uses + " time(s)";
}

function OnDocumentOpen(Doc) {
    Script.Message("Opened " + ExtractFileName(Doc.FileName));
}

// Typing a backtick gives a quote: the handler hands the character back.
function OnKeyPress(Ch) {
    if (Ch == "`")
        Ch = "'";
}
