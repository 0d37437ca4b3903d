// The sysop editors, reached with the keyword "edit".
#pragma once

namespace editor {

void trot_editor();  // the editor menu until Exit or ESC
void HorseFile();    // the horse editor
void PlayerFile();   // the player editor

}  // namespace editor
