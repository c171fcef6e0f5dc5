// A dock panel whose caption a timer counts up three times.
var ticks = 0;
var panel = null;

function OnTick() {
    ticks++;
    panel.Caption = 'Tick ' + ticks;
    if (ticks < 3)
        Script.TimeOut(20, 'OnTick');
    else
        Script.Message('Clock stopped after ' + ticks + ' ticks');
}

function OnReady() {
    panel = TDockPanel.Create('Clock', 'pnOutput');
    panel.Caption = 'Clock';
    panel.Show();
    Script.TimeOut(20, 'OnTick');
}

Script.ConnectSignal('ready', 'OnReady');
