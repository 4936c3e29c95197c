// What the desktop host gives the level editor: the content validator run on
// a level's text before the file is replaced, the game started on a level in
// a window of its own, and whether the content folder can be written at all.
#pragma once
#include "editor/EditorHooks.h"

#include <string>

namespace host {

[[nodiscard]] EditorHooks makeEditorHooks(const std::string& contentDir);

// The validator's faults for one level file's text, as if it stood in the content folder.
[[nodiscard]] std::vector<std::string> validateLevelText(const std::string& contentDir, const std::string& levelFile,
                                                         const std::string& text);

} // namespace host
