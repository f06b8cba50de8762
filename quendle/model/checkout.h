#pragma once
// Check-out: the per-entry edit gate of multi-user documents. zcCheckoutController is the
// interface the program and the storage back ends implement; g_CheckoutControllers maps
// each document to its controller. The model reaches a document's storage driver only through
// zcCheckoutSource, which the driver base class (quendle/io) implements.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quendle/base/datetime.h"

class zcDocument;
class zcNode;

enum {
    CHECKOUT_NONE = 0,
    CHECKOUT_NOTCHECKEDOUT = 1,
    CHECKOUT_CHECKEDOUTSELF = 2,
    CHECKOUT_CHECKEDOUT = 3
};

enum zeChangedStatus {
    CHANGEDSTATUS_NONE = 0,
    CHANGEDSTATUS_DELETED = 1,          // the entry was deleted / is no longer present
    CHANGEDSTATUS_CHANGEDELSEWHERE = 2  // another user changed it since it was loaded
};

// The check-out state of one entry as a back end reports it.
struct zcCheckout {
    int state = CHECKOUT_NONE;
    uint32_t userID = 0;
    zcDateTime time;  // invalid when unknown
};

// What the check-out gate asks of a document's data source: to check an entry out.
class zcCheckoutSource {
public:
    virtual ~zcCheckoutSource() = default;
    // Checks out the entry of `node`; fills `checkout` and `status`. True = the entry may be
    // modified now.
    virtual bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) = 0;
};

class zcCheckoutController {
public:
    // Notification kinds sent to listeners; the entry is the datum.
    enum { NOTIFY_ABOUTTOMODIFY = 1, NOTIFY_MODIFIED = 2 };
    using Listener = std::function<void(int kind, zcNode* entry)>;

    virtual ~zcCheckoutController() = default;

    // May `node` (its entry) be modified now? Fills `status`. With `autoCheckout` the
    // entry is checked out without asking the user. Refusals are reported by the
    // implementation (visible-warning hook); true = go ahead.
    virtual bool RequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout,
                               void* parentWindow, void* ctx) = 0;
    // The document's storage driver, seen as its check-out source; null = none.
    virtual void SetIO(zcCheckoutSource* io) { m_pIO = io; }
    zcCheckoutSource* GetIO() const { return m_pIO; }
    void SetAutoCheckout(bool b) { m_bAutoCheckout = b; }
    bool GetAutoCheckout() const { return m_bAutoCheckout; }

    // Listeners are called in subscription order on the notifying thread.
    int AddListener(Listener fn);
    void RemoveListener(int token);
    void Notify(int kind, zcNode* entry);

protected:
    zcCheckoutSource* m_pIO = nullptr;
    bool m_bAutoCheckout = false;

private:
    std::mutex m_mx;
    int m_nNextToken = 1;
    std::vector<std::pair<int, Listener>> m_aListeners;
};

// The controller that asks the document's storage driver to check the entry out. With no
// driver every request is granted, except for an entry an outside holder other than the
// document's current user holds (zcCheckoutControllers::OutsideHolderOf), which is refused
// with the holder named.
class zcCheckoutControllerIO : public zcCheckoutController {
public:
    zcCheckoutControllerIO(zcDocument* doc, zcCheckoutSource* io);
    bool RequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout,
                       void* parentWindow, void* ctx) override;
    zcDocument* GetDocument() const { return m_pDoc; }

private:
    zcDocument* m_pDoc;
};

// Entries the gate refused because another user holds them, collected during a batch run. While
// one lives on a thread, the gate's refusals there are logged and added to it instead of each
// being shown in a visible-warning box; the run names them once in its own summary. Nestable: the
// innermost one collects. Without one (a single interactive edit) the gate warns at once.
class zcCheckoutRefusals {
public:
    struct Refusal {
        uint32_t entryID = 0;
        std::wstring lemma;   ///< the entry's lemma sign ("" when it has none)
        std::wstring holder;  ///< the holder's user name, or "user <ID>" when unknown
    };

    zcCheckoutRefusals();
    ~zcCheckoutRefusals();
    zcCheckoutRefusals(const zcCheckoutRefusals&) = delete;
    zcCheckoutRefusals& operator=(const zcCheckoutRefusals&) = delete;

    /// The innermost collector of the calling thread; null when none.
    static zcCheckoutRefusals* Current();
    /// Adds a refusal; an entry already listed is not added again.
    void Add(Refusal refusal);
    const std::vector<Refusal>& Get() const { return m_aRefusals; }
    bool Empty() const { return m_aRefusals.empty(); }
    /// One paragraph for a summary box naming at most `max` entries with their holders, the rest
    /// counted: `Entries checked out by other users, left unchanged: "pear" (Bob), ...`; "" when
    /// nothing was refused.
    std::wstring Summary(size_t max = 20) const;
    /// `text`, then a blank line and Summary() when something was refused.
    std::wstring AppendTo(std::wstring text) const;

private:
    std::vector<Refusal> m_aRefusals;
    zcCheckoutRefusals* m_pOuter;
};

// Document -> controller, guarded by its own mutex (server threads read it). Does not own
// the controllers.
class zcCheckoutControllers {
public:
    void Set(zcDocument* doc, zcCheckoutController* ctrl);
    // Removes the document's entry; returns the controller it held (or null).
    zcCheckoutController* Remove(zcDocument* doc);
    zcCheckoutController* Find(zcDocument* doc) const;
    size_t Size() const;

    /// Who holds an entry outside the document's storage driver (a client of the program's
    /// server): the holder's user ID, 0 for nobody. Must not wait for the document's locks.
    using OutsideHolder = std::function<uint32_t(const zcDocument* doc, uint32_t entryID)>;
    /// One source at a time; `owner` identifies it so that only its owner clears it.
    void SetOutsideHolder(const void* owner, OutsideHolder fn);
    void ClearOutsideHolder(const void* owner);
    uint32_t OutsideHolderOf(const zcDocument* doc, uint32_t entryID) const;

private:
    mutable std::mutex m_mx;
    std::map<zcDocument*, zcCheckoutController*> m_map;
    const void* m_pOutsideOwner = nullptr;
    OutsideHolder m_OutsideHolder;
};

extern zcCheckoutControllers g_CheckoutControllers;
