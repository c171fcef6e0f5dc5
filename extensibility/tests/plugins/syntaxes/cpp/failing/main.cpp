// Its command fails on line 7, after a message.
void Broken(TObject sender)
{
    int n = 0;
    Script.Message("about to fail");
    n = 0;
    n = 10 % n;
}

Script.RegisterAction("Fail", "Break", "", "Broken");
