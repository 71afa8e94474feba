// TVirtualMusicFormEx, continued: deleting entries after the confirmation
// pop-up.

#include "Browser/Form/VirtualMusicFormEx.h"

void TVirtualMusicFormEx::ConfirmDeleteGroup() {}

void TVirtualMusicFormEx::ConfirmDeleteItems() {}

void TVirtualMusicFormEx::ExecuteDelete() {}

void TVirtualMusicFormEx::RelayoutDeleteWindow() {}

void TVirtualMusicFormEx::CloseDeleteWindowIfShown() {}

void TVirtualMusicFormEx::BeforeDelete(const TDbIdList&) {}

void TVirtualMusicFormEx::CurrentEntryDeleting(const TDbId&) {}

void TVirtualMusicFormEx::CurrentEntryDeleted(const TDbId&) {}
