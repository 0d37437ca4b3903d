// The horse editor: horse.dat one horse at a time, in name order.
#pragma once

namespace editor {

void HorseFile();  // the horse editor until Quit; packs horse.dat on the way out when it should

}  // namespace editor
