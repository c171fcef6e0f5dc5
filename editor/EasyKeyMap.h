#pragma once
// The five key-binding presets of the editor (default, classic, Brief, Epsilon, Visual
// Studio). A preset fills a key list; the editor hands in a binder that turns each named
// command procedure into its own callable, so the tables stay free of the widget.

#include "editor/EasyEditorTypes.h"
#include "editor/EasyKeys.h"

#include <functional>

namespace editor {

// Returns the editor's procedure for a command; an empty result registers nothing.
using TEasyKeyBinder = std::function<TEasyKeyboardMethod(TEasyKeyProc)>;

// Frees every entry of Keys and registers the preset's bindings (none for kmOther).
void ApplyKeyMapping(TEasyKeyList &Keys, TEasyKeyMapping Mapping, const TEasyKeyBinder &Bind);

} // namespace editor
