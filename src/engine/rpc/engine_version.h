#pragma once
/// The engine's version text, the one thing a client and an engine host agree
/// on before any work. VersionID reports the host's kEngineVersion; a client
/// refuses an engine whose version sorts (by character codes) before
/// kMinimumEngineVersion. The two are separate on purpose: a host may move
/// ahead while clients still accept the older engines.

namespace paravis::zoomwell {

/// The version text VersionID reports.
inline constexpr char kEngineVersion[] = "2007_04_04#A";
/// The oldest version a client works with.
inline constexpr char kMinimumEngineVersion[] = "2007_04_04#A";

}  // namespace paravis::zoomwell
