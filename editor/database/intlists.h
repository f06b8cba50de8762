#pragma once
// Integer lists as the database keeps them in one text column ("3,12"): mask items and the
// privileges a user lacks.
#include <string>
#include <vector>

class zcDocument;
class zcUser;

/// The numbers of a comma-separated text; tokens that are not whole base-10 numbers (empty ones
/// included) are skipped.
std::vector<int> zParseIntList(const std::wstring& text);
/// The numbers joined by "," without blanks; an empty list gives an empty text.
std::wstring zFormatIntList(const std::vector<int>& numbers);
/// The privileges `user` lacks, in the order of the privilege types, as an integer list (the
/// users table's permissions column).
std::wstring zGetDeniedPrivilegesList(zcDocument* doc, const zcUser* user);
/// Sets `user`'s general privileges from a permissions column: every privilege except those
/// listed. A missing value (null: NULL in the database, or unreadable) gives none at all, so an
/// account whose rights cannot be read gets no rights.
void zSetDeniedPrivileges(zcUser* user, const std::wstring* denied);
