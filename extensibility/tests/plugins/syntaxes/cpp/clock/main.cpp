// A dock panel whose caption a timer counts up three times.
int ticks = 0;
TDockPanel panel = null;

void OnTick()
{
    ticks++;
    panel.Caption = "Tick " + IntToStr(ticks);
    if (ticks < 3)
        Script.TimeOut(20, "OnTick");
    else
        Script.Message("Clock stopped after " + IntToStr(ticks) + " ticks");
}

void OnReady()
{
    panel = new TDockPanel("Clock", "pnOutput");
    panel.Caption = "Clock";
    panel.Show();
    Script.TimeOut(20, "OnTick");
}

Script.ConnectSignal("ready", "OnReady");
