// Continuation of VirtualMusicFormEx.h: the colour-list decisions of a held
// colour key.

#include "Browser/Form/VirtualMusicFormEx.h"

bool TVirtualMusicFormEx::IsInColourFavourites(int32_t) {
    return false;
}
void TVirtualMusicFormEx::AddToColourList(int32_t, const TDbId&) {}
void TVirtualMusicFormEx::ShowColourList(int32_t) {}
void TVirtualMusicFormEx::ColourKeyLongPress(int32_t) {}
