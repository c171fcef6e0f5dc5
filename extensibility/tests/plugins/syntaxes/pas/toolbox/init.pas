{ Runs a program for its output, puts the plug-in's icon into an image list
  twice (counting the list's changes) and reports what came of it. }
var Changes: Integer;

procedure Changed(Sender: TObject);
begin
  Inc(Changes);
end;

procedure Report(Sender: TObject);
var
  Output: string;
  Ok: Boolean;
  List: TImageList;
  Icon, Back: TIcon;
begin
  Output := '';
  Ok := ExecuteCommand('echo hello', Output);
  Changes := 0;
  List := TImageList.Create(nil);
  List.OnChange := 'Changed';
  Icon := TIcon.Create;
  Icon.LoadFromFile(Script.Path + 'tool.ico');
  List.AddIcon(Icon);
  List.AddIcon(Icon);
  Back := TIcon.Create;
  List.GetIcon(1, Back);
  Script.Message(UpperCase(Trim(Output)) + ' ' + IntToStr(List.Count) + ' icons, ' +
                 IntToStr(Changes) + ' changes, ' + IntToStr(Back.Width) + ' px, ' +
                 BoolToStr(Ok));
end;

begin
  Script.RegisterAction('Toolbox', 'Report', '', 'Report');
end.
