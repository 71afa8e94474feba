#include "KivMediaCommunication/KivUtils.h"

bool IsOSVista() {
    // One profile: callers that branch on the platform's age take the newer
    // branch (per-user settings only, the master volume as one scalar).
    return true;
}
