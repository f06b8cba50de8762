/*
 * Decides whether an entry of a shared document may be edited now. A request goes from the node up
 * to its entry, is checked against a holder outside the document's storage, and then, once the
 * listeners have been told, goes to the storage driver. A refusal that names another holder is
 * shown at once or, while a collector lives on the thread, logged and gathered for one summary.
 * Callbacks run on copies taken under a mutex, after that mutex is released.
 */
#include "quendle/model/checkout.h"

#include <algorithm>

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"

zcCheckoutControllers g_CheckoutControllers;

// Tokens count up from 1 and are not reused after a removal, so an old token does not remove a
// newer listener.
int zcCheckoutController::AddListener(Listener fn)
{
    std::lock_guard<std::mutex> lock(m_mx);
    int token = m_nNextToken++;
    m_aListeners.emplace_back(token, std::move(fn));
    return token;
}

void zcCheckoutController::RemoveListener(int token)
{
    std::lock_guard<std::mutex> lock(m_mx);
    std::erase_if(m_aListeners, [token](const auto& p) { return p.first == token; });
}

// The mutex is not recursive, so a listener that called RemoveListener under the lock would block
// itself. Because the round runs on the snapshot, a listener removed meanwhile may still be called
// in that round.
void zcCheckoutController::Notify(int kind, zcNode* entry)
{
    std::vector<std::pair<int, Listener>> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mx);
        snapshot = m_aListeners;  // listeners may unsubscribe while being called
    }
    for (auto& [token, fn] : snapshot)
        if (fn)
            fn(kind, entry);
}

zcCheckoutControllerIO::zcCheckoutControllerIO(zcDocument* doc, zcCheckoutSource* io) : m_pDoc(doc)
{
    m_pIO = io;
}

namespace {

// A holder whose ID is not found, say 7, is named "user 7"; without a valid time the "since" part
// is left out.
void WarnCheckedOut(const zcDocument* doc, const zcNode* entry, const zcCheckout& checkout)
{
    const auto* e = dynamic_cast<const zcEntry*>(entry);
    const std::wstring lemma = e && e->GetLemmaSign() ? e->GetLemmaSign() : L"";
    const zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    const zcUser* holder = users ? users->FindUserByID(checkout.userID) : nullptr;
    const std::wstring name = holder ? holder->GetName() : L"user " + std::to_wstring(checkout.userID);
    const std::wstring since = checkout.time.IsValid() ? L" since " + checkout.time.FormatISOCombined(L' ') : L"";
    if (zcCheckoutRefusals* run = zcCheckoutRefusals::Current()) {
        moLog(L"The entry \"%ls\" is checked out by %ls%ls; left unchanged by the running batch", lemma.c_str(),
              name.c_str(), since.c_str());
        run->Add({entry ? entry->GetID() : 0u, lemma, name});
        return;
    }
    moLogVisibleWarning(L"The entry \"%ls\" is checked out by %ls%ls; it cannot be edited until they save.",
                        lemma.c_str(), name.c_str(), since.c_str());
}

thread_local zcCheckoutRefusals* t_pRefusals = nullptr;

} // namespace

// Collectors form a stack through m_pOuter: the constructor makes this one current, the destructor
// restores the one before. They must end in reverse order on the thread that made them, as local
// variables do.
zcCheckoutRefusals::zcCheckoutRefusals() : m_pOuter(t_pRefusals)
{
    t_pRefusals = this;
}

zcCheckoutRefusals::~zcCheckoutRefusals()
{
    t_pRefusals = m_pOuter;
}

zcCheckoutRefusals* zcCheckoutRefusals::Current()
{
    return t_pRefusals;
}

void zcCheckoutRefusals::Add(Refusal refusal)
{
    // The lemma is compared as well as the ID, so entries of different documents that share an ID
    // stay apart when their lemmas differ.
    for (const Refusal& r : m_aRefusals)
        if (r.entryID == refusal.entryID && r.lemma == refusal.lemma)
            return;
    m_aRefusals.push_back(std::move(refusal));
}

std::wstring zcCheckoutRefusals::Summary(size_t max) const
{
    if (m_aRefusals.empty())
        return {};
    std::wstring text = L"Entries checked out by other users, left unchanged: ";
    // With 23 refusals and a max of 20, twenty are named and the text ends in "and 3 more (see the
    // log)."
    const size_t shown = std::min(max, m_aRefusals.size());
    for (size_t i = 0; i < shown; ++i) {
        if (i)
            text += L", ";
        text += L"\"" + m_aRefusals[i].lemma + L"\" (" + m_aRefusals[i].holder + L")";
    }
    if (shown < m_aRefusals.size())
        text += L" and " + std::to_wstring(m_aRefusals.size() - shown) + L" more (see the log)";
    return text + L".";
}

bool zcCheckoutControllerIO::RequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout,
                                           void* /*parentWindow*/, void* /*ctx*/)
{
    status = CHANGEDSTATUS_NONE;
    if (!node)
        return false;
    zcNode* entry = zGetNodeEntry(node, true);
    if (!entry)
        return true;  // not inside an entry (dictionary or section node): nothing to check out
    // A client of the program's server holds it: the serving editor's own user waits too.
    if (const uint32_t holder = g_CheckoutControllers.OutsideHolderOf(m_pDoc, entry->GetID())) {
        const zcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
        const zcUser* self = users ? users->GetActingUser() : nullptr;
        // The acting user may go on with an entry they hold themselves. Without a known acting
        // user nobody can be matched to the holder, so the request is refused.
        if (!self || self->GetID() != holder) {
            zcCheckout checkout;
            checkout.state = CHECKOUT_CHECKEDOUT;
            checkout.userID = holder;
            WarnCheckedOut(m_pDoc, entry, checkout);
            return false;
        }
    }
    if (!m_pIO)
        return true;
    // Sent before the driver decides, so listeners must not take it as a sign that the edit went
    // ahead.
    Notify(NOTIFY_ABOUTTOMODIFY, entry);
    zcCheckout checkout;
    zeChangedStatus st = CHANGEDSTATUS_NONE;
    // Without a user interface in the core, asking first and checking out at once are the
    // same request; the program's own controller asks the user when autoCheckout is false.
    bool ok = m_pIO->RequestCheckout(entry, &checkout, &st);
    status = st;
    // Who holds it is said here; callers report other refusals (a deletion) in their own words.
    if (!ok && checkout.state == CHECKOUT_CHECKEDOUT)
        WarnCheckedOut(m_pDoc, entry, checkout);
    return ok;
}

// A null controller erases the entry instead of being stored, so a null from Find means that none
// is registered.
void zcCheckoutControllers::Set(zcDocument* doc, zcCheckoutController* ctrl)
{
    std::lock_guard<std::mutex> lock(m_mx);
    if (ctrl)
        m_map[doc] = ctrl;
    else
        m_map.erase(doc);
}

zcCheckoutController* zcCheckoutControllers::Remove(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(m_mx);
    auto it = m_map.find(doc);
    if (it == m_map.end())
        return nullptr;
    // Read before the erase, which invalidates the iterator.
    zcCheckoutController* c = it->second;
    m_map.erase(it);
    return c;
}

zcCheckoutController* zcCheckoutControllers::Find(zcDocument* doc) const
{
    std::lock_guard<std::mutex> lock(m_mx);
    auto it = m_map.find(doc);
    return it == m_map.end() ? nullptr : it->second;
}

size_t zcCheckoutControllers::Size() const
{
    std::lock_guard<std::mutex> lock(m_mx);
    return m_map.size();
}

void zcCheckoutControllers::SetOutsideHolder(const void* owner, OutsideHolder fn)
{
    std::lock_guard<std::mutex> lock(m_mx);
    m_pOutsideOwner = owner;
    m_OutsideHolder = std::move(fn);
}

// A late call from a former owner finds another owner registered and leaves the newer source in
// place.
void zcCheckoutControllers::ClearOutsideHolder(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_mx);
    if (m_pOutsideOwner != owner)
        return;
    m_pOutsideOwner = nullptr;
    m_OutsideHolder = nullptr;
}

// The callback is copied under the mutex and called outside it, so it may use this map itself
// without blocking.
uint32_t zcCheckoutControllers::OutsideHolderOf(const zcDocument* doc, uint32_t entryID) const
{
    OutsideHolder fn;
    {
        std::lock_guard<std::mutex> lock(m_mx);
        fn = m_OutsideHolder;
    }
    return fn && doc ? fn(doc, entryID) : 0;
}

// The blank line is added only between two texts; an empty `text` gives the summary alone.
std::wstring zcCheckoutRefusals::AppendTo(std::wstring text) const
{
    if (!m_aRefusals.empty())
        text += (text.empty() ? L"" : L"\n\n") + Summary();
    return text;
}
