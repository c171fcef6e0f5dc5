#pragma once

// Where the user's own reusable pieces meet the program: the snippet
// library and its panel, saved macros and their commands, the shortcut
// table the main window asks before its commands, and the Help command for
// the item at the caret.

namespace shell {
class TDataActions;
}

namespace extensibility {

void InstallReuse();
void RemoveReuse();
// The commands, once the command module exists.
void InstallReuseCommands(shell::TDataActions &Actions);
// Help for Current Item: the reference of the element, property or Sass
// function at the caret.
void HelpForCurrentItem();

} // namespace extensibility
