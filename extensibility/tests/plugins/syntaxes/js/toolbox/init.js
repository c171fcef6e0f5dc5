// Runs a program for its output, puts the plug-in's icon into an image list
// twice (counting the list's changes) and reports what came of it.
var changes = 0;

function Changed(Sender) {
    changes++;
}

function Report(Sender) {
    var output = '';
    var ok = ExecuteCommand('echo hello', output);
    changes = 0;
    var list = TImageList.Create(null);
    list.OnChange = 'Changed';
    var icon = TIcon.Create();
    icon.LoadFromFile(Script.Path + 'tool.ico');
    list.AddIcon(icon);
    list.AddIcon(icon);
    var back = TIcon.Create();
    list.GetIcon(1, back);
    Script.Message(UpperCase(Trim(output)) + ' ' + IntToStr(list.Count) + ' icons, ' +
                   IntToStr(changes) + ' changes, ' + IntToStr(back.Width) + ' px, ' +
                   BoolToStr(ok));
}

Script.RegisterAction('Toolbox', 'Report', '', 'Report');
