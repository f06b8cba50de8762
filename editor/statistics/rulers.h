#pragma once
// Alphabet rulers: for each dictionary section, the share of the entries each initial letter is
// expected to have, in percent. A document keeps all its rulers in one document block; the ruler
// tool reads them into a zcRulers list, repairs the list and writes it back.
//
// Contract:
// - The block has the identifier zRulersBlockID(), number 0 and the name "Ruler tool". A missing
//   block and an empty one both mean "no rulers stored".
// - Block layout (primitives of quendle/text/serialise.h): list version 1, a flag (written true,
//   ignored), the ruler count, the rulers. A ruler: version 1, name, section index (-1 for none),
//   letter count, then per letter its text, its percentage (32-bit float), the variant count and
//   the variants.
// - Reading never trusts a count: every count is bounded by the bytes left, and a short read or
//   an impossible count makes the whole block read as no rulers (logged). A list of another
//   version reads as no rulers. A ruler of another version ends the list there (what follows it
//   cannot be parsed safely); the rulers before it stay. Nothing half-read becomes a ruler.
// - After CheckRulersValidity every section of the document has at least one ruler; rulers that
//   exist are never changed, reordered or removed, and new default rulers go to the end.
// - A ruler whose section index names no section stays in the list with no language; it is the
//   ruler of no section.
// - GUI thread; nothing here throws.
#include <memory>
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcDocument;
class zcInStream;
class zcLanguage;
class zcOutStream;

/// One letter of a ruler. The first character of m_sLetter is the key its entries are counted
/// under; only the first character of each variant takes part in matching.
struct zsRulerLetter
{
    std::wstring m_sLetter;
    std::vector<std::wstring> m_aVariants;
    float m_fPercent = 0.0f;

    bool operator==(const zsRulerLetter&) const = default;
};

/// How a block (or one ruler of it) was read.
enum class zeRulerRead
{
    Ok,            ///< read completely
    OtherVersion,  ///< a version this program does not know; nothing read after it
    Damaged        ///< short, or a count larger than the bytes left
};

/// One ruler: its letters in display order, its name and the section it belongs to.
class zcRuler
{
public:
    explicit zcRuler(zcDocument* doc = nullptr, int section = -1);
    virtual ~zcRuler() = default;
    virtual void WriteBlock(zcOutStream& out) const;
    /// Fills an empty ruler from one ruler block. Anything but Ok leaves the ruler unusable: the
    /// list drops it.
    virtual zeRulerRead ReadBlock(zcInStream& in);

    /// Sets the section index and looks up its language (null when the index names no section).
    void SetSection(int section);
    bool operator==(const zcRuler& o) const
    {
        return m_sName == o.m_sName && m_nSection == o.m_nSection && m_aLetters == o.m_aLetters;
    }

    std::vector<zsRulerLetter> m_aLetters;
    zcDocument* m_pDoc = nullptr;
    int m_nSection = -1;
    zcLanguage* m_pLanguage = nullptr;
    std::wstring m_sName;
};

/// Every ruler of a document; owns its rulers.
class zcRulers
{
public:
    zcRulers() = default;
    virtual ~zcRulers() = default;
    zcRulers(const zcRulers&) = delete;
    zcRulers& operator=(const zcRulers&) = delete;

    /// Must precede every other call.
    void SetDocument(zcDocument* doc) { m_pDoc = doc; }
    zcDocument* GetDocument() const { return m_pDoc; }

    /// Appends one default ruler per section, in section order.
    void InitDefaultRulers();
    /// Appends the default ruler of a section: named after its language, the letters A to Z with
    /// their lower- and upper-case forms and the accented variants of the default table, 0%.
    void AddDefaultRuler(int section);
    /// Appends a default ruler for each section that has none.
    void CheckRulersValidity();
    unsigned GetNumRulersOfLanguage(int section) const;
    /// The n-th ruler (from 0) of the section in list order; null when there are fewer.
    zcRuler* GetNthRulerOfLanguage(int section, int n) const;

    /// Writes the list block; returns the stream's position after it.
    virtual long long WriteBlock(zcOutStream& out) const;
    /// Appends the rulers of a list block (see the contract for what a damaged one gives).
    virtual zeRulerRead ReadBlock(zcInStream& in);

    /// Empties the list, reads the document's block (defaults when it has none) and repairs the
    /// list. True when the list differs from what the block holds, so it needs storing.
    bool LoadFromDocument();
    /// The list block's bytes.
    std::string ToBlockBytes() const;
    /// Sets the document's block to this list so that every storage (the native file, a
    /// database) saves it, and with markChanged marks the document changed. The caller has
    /// checked the user's rights.
    void StoreInDocument(bool markChanged = true) const;

    std::vector<std::unique_ptr<zcRuler>> m_aRulers;

private:
    zcDocument* m_pDoc = nullptr;
};

/// The block identifier of the rulers ({5943F2AE-4219-46E5-822A-DECCBA368DE7}).
const zGUID& zRulersBlockID();
/// The block's name, "Ruler tool".
extern const wchar_t* const kRulersBlockName;
