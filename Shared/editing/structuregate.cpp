/*
 * Decides from a plain snapshot whether structure editing may start, and supplies the message for
 * a refusal. Nothing is looked up here: the caller fills the state, and the first failing check
 * gives the answer. A default state has no deletions, no driver and a load result of 1, so it
 * passes.
 */
#include "Shared/editing/structuregate.h"

zeStructureEditRefusal zStructureEditRefusal(const zsStructureEditState& state)
{
    if (state.nUnsavedDeletions > 0)
        return zeStructureEditRefusal::UnsavedDeletions;
    // The lock matters only with a driver; without one, bDriverHoldsLock is ignored.
    if (state.bHasDriver && !state.bDriverHoldsLock)
        return zeStructureEditRefusal::NotLocked;
    // Anything other than exactly 1 counts as incomplete.
    if (state.nFullLoadResult != 1)
        return zeStructureEditRefusal::IncompleteLoad;
    return zeStructureEditRefusal::None;
}

std::wstring zStructureEditRefusalText(zeStructureEditRefusal refusal)
{
    switch (refusal) {
    case zeStructureEditRefusal::UnsavedDeletions:
        return L"Sorry, you cannot currently edit the DTD if there are unsaved entry DELETIONS. You'll need to "
               L"either save the changes, or discard the changes by closing and re-opening the database, or "
               L"saving the document under a new name. We are working on a fix for this for future versions of "
               L"the software.";
    case zeStructureEditRefusal::NotLocked:
        return L"You must first lock the database before you can edit the DTD.";
    case zeStructureEditRefusal::IncompleteLoad:
        return L"The 'load all entries' process did not complete (it was either cancelled, or there was an "
               L"error), so the DTD cannot be edited now: some types of DTD changes could lose data in entries "
               L"that are not loaded. Please try again and let the 'load all' complete.";
    case zeStructureEditRefusal::None:
        break;
    }
    // Reached for None, which has no message.
    return std::wstring();
}
