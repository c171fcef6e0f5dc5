// Its command fails on line 7, after a message.
function Broken(Sender) {
    var n = 0;
    Script.Message('about to fail');
    n = 0;
    if (n == 0)
        throw new Error('Division by zero');
}

Script.RegisterAction('Fail', 'Break', '', 'Broken');
