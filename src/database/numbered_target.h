#pragma once
/// The names a move or a copy into a folder tries, in order, so that a file
/// of the same name there is never overwritten.

#include <string>

namespace paravis {

/// The n-th name a move or copy of `from` into `folder` tries: `folder`/name,
/// and for n >= 2 `folder`/stem (n).ext ("a (2).jpg").
std::string NumberedTarget(const std::string& from, const std::string& folder, int n);

}  // namespace paravis
