#pragma once
/// The one fixed, locale-independent order of names: Unicode simple case
/// folding, code point by code point, with ties broken byte-wise. Two
/// different byte strings never compare equal, so the order is total and the
/// same database sorts the same way on every machine. Bytes that are not
/// valid UTF-8 order by their byte value, after all valid characters.

#include <string_view>

namespace paravis {

/// Negative when a comes first, 0 only for byte-identical strings.
int CompareTextCI(std::string_view a, std::string_view b);

/// Case-insensitive equality (the folded forms are equal); used for
/// substring-style matches typed by a user, never for identity.
bool SameTextCI(std::string_view a, std::string_view b);

/// Whether `text` occurs in `s`, ignoring case (folded forms); an empty
/// `text` occurs everywhere.
bool ContainsTextCI(std::string_view s, std::string_view text);

}  // namespace paravis
