#pragma once
// The string comparison and the sort plug-in object that sort methods use.
class zcInStream;
class zcOutStream;

/// A string comparison. Cmp runs on whichever thread sorts and must be reentrant.
class zcStrCmp
{
public:
    virtual ~zcStrCmp();
    /// > 0 when a sorts after b, < 0 before, 0 equal. Default: code-point order; null counts as "".
    virtual int Cmp(const wchar_t* a, const wchar_t* b);
    /// Called before a run of comparisons (a sort of many items), on the sorting thread, with no
    /// lock of the caller held: a comparison that has something to decide first (and may ask the
    /// user) decides it here rather than inside Cmp. Default: nothing.
    virtual void PrepareComparisons();
};

/// A sort plug-in object: a comparison with an optional configuration block. The defaults mean
/// "no settings".
class zcSort : public zcStrCmp
{
public:
    ~zcSort() override;
    /// Loads the configuration block: 0 loaded, 1 "old instance, will resort". Default 0.
    virtual int InitializeSort(const void* block, unsigned size);
    virtual bool CanConfigure();
    /// Shows the plug-in's own dialog; true when the user accepted. Default false.
    virtual bool ConfigureSortMethod(void* parentWindow);
    /// Writes the configuration; ReadCfgBlock reads back what it wrote. Defaults write nothing
    /// and read successfully.
    virtual void SaveCfgBlock(zcOutStream* out);
    virtual bool ReadCfgBlock(zcInStream* in);
};
