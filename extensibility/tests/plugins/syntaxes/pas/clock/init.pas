// A dock panel whose caption a timer counts up three times.
var Ticks: Integer;
var Panel: TDockPanel;

procedure OnTick;
begin
  Inc(Ticks);
  Panel.Caption := 'Tick ' + IntToStr(Ticks);
  if Ticks < 3 then
    Script.TimeOut(20, 'OnTick')
  else
    Script.Message('Clock stopped after ' + IntToStr(Ticks) + ' ticks');
end;

procedure OnReady;
begin
  Panel := TDockPanel.Create('Clock', 'pnOutput');
  Panel.Caption := 'Clock';
  Panel.Show;
  Script.TimeOut(20, 'OnTick');
end;

begin
  Script.ConnectSignal('ready', 'OnReady');
end.
