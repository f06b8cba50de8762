#pragma once
// Keeps the Find dialog's position from pointing into a document that changed under it.
// Window-free; GUI thread (the document events are triggered there).
#include <functional>

struct zsFindPosition;

/// While it lives, forgets a find position and the search highlights when the document changes
/// under them: an entry changed by anyone but `self`, an entry about to be deleted, a node
/// deleted from the document, a node taken out of the entry of the match, or the match's node
/// (or a tree holding it) freed. Then calls
/// `onReset` (the owner repaints what showed the match). A position holding nothing is left
/// alone and nothing is called.
class zcFindPositionWatch
{
public:
    zcFindPositionWatch(zsFindPosition& pos, const void* self, std::function<void()> onReset);
    ~zcFindPositionWatch();
    zcFindPositionWatch(const zcFindPositionWatch&) = delete;
    zcFindPositionWatch& operator=(const zcFindPositionWatch&) = delete;

private:
    void Forget();

    zsFindPosition& m_Position;
    const void* m_pSelf;
    std::function<void()> m_fnOnReset;
};
