{ Upper-cases the selection; counts and reports the documents opened. }
var Opened: Integer;

procedure Counted(var N: Integer; Step: Integer);
begin
  N := N + Step;
end;

procedure UpperSelection(Sender: TObject);
var S: string;
begin
  S := Editor.SelText;
  Editor.SelText := UpperCase(S);
  Script.Status := 'Changed ' + IntToStr(Length(S)) + ' characters';
end;

procedure OnOpen(Doc: TScriptableDocumentWindow);
begin
  Counted(Opened, 1);
  Script.Message('Opened ' + ExtractFileName(Doc.FileName) + ' (' + IntToStr(Opened) + ')');
end;

begin
  Script.RegisterDocumentAction('Text', 'Upper Selection', '', 'upperselection');
  script.connectsignal('document_open', 'OnOpen');
end.
