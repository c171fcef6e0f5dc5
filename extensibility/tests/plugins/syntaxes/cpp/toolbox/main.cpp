// Runs a program for its output, puts the plug-in's icon into an image list
// twice (counting the list's changes) and reports what came of it.
int changes = 0;

void Changed(TObject sender)
{
    changes++;
}

void Report(TObject sender)
{
    string output = "";
    bool ok = ExecuteCommand("echo hello", output);
    changes = 0;
    TImageList list = new TImageList(null);
    list.OnChange = "Changed";
    TIcon icon = new TIcon();
    icon.LoadFromFile(Script.Path + "tool.ico");
    list.AddIcon(icon);
    list.AddIcon(icon);
    TIcon back = new TIcon();
    list.GetIcon(1, back);
    Script.Message(UpperCase(Trim(output)) + " " + IntToStr(list.Count) + " icons, " +
                   IntToStr(changes) + " changes, " + IntToStr(back.Width) + " px, " +
                   BoolToStr(ok));
}

Script.RegisterAction("Toolbox", "Report", "", "Report");
