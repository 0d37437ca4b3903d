// Placeholder until the door kit lands.
#include "door.h"

ODControl od_control;
