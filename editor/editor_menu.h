// The sysop editors' entry, reached with the keyword "edit": the editor menu.
#pragma once

namespace editor {

void trot_editor();  // the editor menu until Exit or ESC

}  // namespace editor
