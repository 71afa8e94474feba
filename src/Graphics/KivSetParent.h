#pragma once
// The parent link of the five-state sets (font sets, colour sets): a set falls
// back to its parent for what it lacks, follows the parent's changes and
// forgets the parent when it goes.

#include "KivMediaCommunication/KivException.h"

// Moves self's parent link (parent, the set's own member) to value: refuses a
// cycle with EKivFatal "%s.SetParent: Parent can not be a child or self",
// moves self's observer pair from the old parent to the new one and tells
// self's observers.
template <class TSet, class TEvent>
void LinkSetParent(TSet* self, TSet*& parent, TSet* value, const TEvent& onChange, const TEvent& onDestroy) {
    if (value == parent)
        return;
    for (TSet* p = value; p; p = p->GetParent())
        if (p == self)
            throw EKivFatal(self->ClassName() + ".SetParent: Parent can not be a child or self");
    if (parent)
        parent->GetObservers().Remove(onChange, onDestroy);
    parent = value;
    if (parent)
        parent->GetObservers().Add(onChange, onDestroy);
    self->Change();
}
