// Its command fails on line 7, after a message.
procedure Broken(Sender: TObject);
var N: Integer;
begin
  Script.Message('about to fail');
  N := 0;
  N := 10 div N;
end;

begin
  Script.RegisterAction('Fail', 'Break', '', 'Broken');
end.
