#pragma once
// The application context: the one process-wide object that names the current document and its
// storage driver, holds the no-user-interaction switch, the time of the last user activity, the
// background-processing count and the protected entries. zApp() reaches it from every thread.
//
// The document and driver pointers are atomic (server threads read them); they are opaque here.
// The context never owns or dereferences them. SetLastActivity/GetLastActivity belong to the GUI
// thread (GetLastActivity hands out the live member); every other member is thread-safe.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "quendle/base/datetime.h"

class zcDocument;
class zcIO;
class zcEntry;
class zcNode;
class zcAttribute;

class zcApplication
{
public:
    zcApplication();
    virtual ~zcApplication();
    std::wstring GetAppName() const;
    void SetAppName(const std::wstring& name);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

class zcAppContext : public zcApplication
{
public:
    zcAppContext();
    ~zcAppContext() override;
    zcAppContext(const zcAppContext&) = delete;
    zcAppContext& operator=(const zcAppContext&) = delete;

    /// Makes `doc` the current document (null: none).
    virtual void AppSetDoc(zcDocument* doc);
    /// Makes `io` the current storage driver (null: none).
    virtual void AppSetIO(zcIO* io);
    /// Forgets the current document and driver (the caller deletes them).
    virtual void AppDeleteDoc();
    /// True while `entry` is on the protected stack.
    virtual bool IsProtected(zcEntry* entry);

    zcDocument* GetCurrentDoc() const { return m_pDoc.load(); }
    zcDocument* GetDoc() const { return m_pDoc.load(); }
    zcDocument* GetActiveDocument() const { return m_pDoc.load(); }
    zcIO* GetCurrentIO() const { return m_pIO.load(); }
    /// The current driver when `doc` is the current document; else null.
    zcIO* GetDocIO(const zcDocument* doc) const;

    /// No-user-interaction mode: dialogs and message boxes are skipped and defaults taken.
    /// On the process's context it also quiets visible warnings (they are then logged only).
    void SetNoUserInteraction(bool noUserInteraction);
    bool GetNoUserInteraction() const { return m_bNoUserInteraction.load(); }

    /// Stamps now as the last user activity (construction counts as the first).
    void SetLastActivity();
    zcDateTime& GetLastActivity() { return m_LastActivity; }

    /// Counted: while at least one Prevent is not yet Allowed, work queues start no new item and
    /// CanBackgroundProcess is false. An Allow without a Prevent is reported and ignored.
    void PreventBackgroundProcess();
    void AllowBackgroundProcess();
    bool CanBackgroundProcess() const { return m_nBackgroundPrevented.load() == 0; }

    /// Entries whose XML is being generated; IsProtected tells membership. Pop removes the most
    /// recent push of that entry (false when it is not on the stack).
    void PushProtected(zcEntry* entry);
    bool PopProtected(zcEntry* entry);

    /// The process-wide "reporting an assertion" flag (shared with the assertion machinery).
    void SetReportingAssertion(bool reporting);
    bool IsReportingAssertion() const;
    /// Set once a fatal exception is being handled; never cleared.
    void SetHandlingFatalException();
    bool IsHandlingFatalException() const { return m_bHandlingFatalException.load(); }

protected:
    /// Number of entries on the protected stack.
    unsigned GetProtectedCount() const;

private:
    std::atomic<zcDocument*> m_pDoc{nullptr};
    std::atomic<zcIO*> m_pIO{nullptr};
    std::atomic<bool> m_bNoUserInteraction{false};
    std::atomic<int> m_nBackgroundPrevented{0};
    std::atomic<bool> m_bHandlingFatalException{false};
    zcDateTime m_LastActivity;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

/// One language section shown by the editor; pointers are not owned. pLanguage is the section
/// node, or the document root of a TMX, XLIFF or XML document.
struct zcSection
{
    zcNode* pLanguage = nullptr;
    zcNode* pSelectedEntry = nullptr;
    zcNode* pSelectedNode = nullptr;
};

/// The editor's context: the sections on screen, the selected one, and the attribute that indexes
/// entry lists. The section members are GUI-thread data.
class zcZedraAppContext : public zcAppContext
{
public:
    int nSelectedSection = -1;
    std::vector<zcSection> aSections;

    zcZedraAppContext();
    ~zcZedraAppContext() override;

    /// Both also empty aSections and set nSelectedSection to -1.
    void AppSetDoc(zcDocument* doc) override;
    void AppDeleteDoc() override;
    /// Protected stack, or the selected entry of any section (entries compare by address, the
    /// entry being the node).
    bool IsProtected(zcEntry* entry) override;
    /// Entries on the protected stack plus sections with a selected entry.
    virtual unsigned GetNumProtected();
    void SetSelectedSection(int index);
    /// The record of the section node `section`; null when none has one.
    zcSection* FindSection(const zcNode* section);
    /// Swaps the records at `a` and `b` after their sections swapped places; the selected index
    /// follows its record. Nothing when either is out of range.
    void SwapSections(int a, int b);

    /// The process-wide index-by attribute (null: none).
    zcAttribute* GetIndexByAttribute() const { return m_pIndexByAttribute.load(); }
    void SetIndexByAttribute(zcAttribute* attribute) { m_pIndexByAttribute.store(attribute); }

private:
    std::atomic<zcAttribute*> m_pIndexByAttribute{nullptr};
};

/// The process's context (a zcZedraAppContext), made on first use and alive until exit.
zcAppContext* zApp();
/// zApp() as the editor's context.
zcZedraAppContext* zZedraApp();

/// Holds background processing back for its lifetime (nestable).
class zcBackgroundProcessingLocker
{
public:
    zcBackgroundProcessingLocker() { zApp()->PreventBackgroundProcess(); }
    ~zcBackgroundProcessingLocker() { zApp()->AllowBackgroundProcess(); }
    zcBackgroundProcessingLocker(const zcBackgroundProcessingLocker&) = delete;
    zcBackgroundProcessingLocker& operator=(const zcBackgroundProcessingLocker&) = delete;
};
