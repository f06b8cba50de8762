#pragma once
// The comparison and merge options kept in the options store ("/Compare" and "/CompareMerge").
class zcProperties;

/// Declares the seven comparison and merge options on `props` with their defaults and help texts
/// (a stored value wins over the default). Null `props` does nothing.
void zInitCompareMergeProperties(zcProperties* props);
