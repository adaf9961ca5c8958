/*
 * Keeps one IUniversalWait per thread and hands it out through uni_Wait. A thread that asks
 * without having installed one gets a tDummyWait, created on first use. SetUniWait replaces only
 * the calling thread's implementation. tDummyWait answers each call with a debug line and fixed
 * results.
 */
#include "widgets/universal_wait.h"

#include <unistd.h>

#include "support/debug_log.h"

namespace paravis {
namespace {

// Each thread has its own slot. A copy handed out by uni_Wait keeps the implementation alive after
// SetUniWait replaces or clears it here.
thread_local std::shared_ptr<IUniversalWait> current_wait;

// The returned QByteArray lives to the end of the full expression, so its constData() stays valid
// for the formatting call.
QByteArray Text(const QString& s) { return s.toUtf8(); }

}  // namespace

int CurrentThreadId() { return static_cast<int>(::gettid()); }

std::shared_ptr<IUniversalWait> uni_Wait() {
  // The slot is empty if it was never set or was cleared by SetUniWait(nullptr); it is then
  // refilled here.
  if (!current_wait) current_wait = std::make_shared<tDummyWait>();
  return current_wait;
}

void SetUniWait(std::shared_ptr<IUniversalWait> wait) {
  // Read before the move, which empties `wait`; it picks "R" or "Unr" to complete "Registered" or
  // "Unregistered".
  const bool given = wait != nullptr;
  current_wait = std::move(wait);
  OutputDebugStrF(kDebugLevel, true, 0, "%segistered new UniversalWait interface for thread #%d", given ? "R" : "Unr",
                  CurrentThreadId());
}

// Debug lines of the do-nothing implementation: "tDummyWait.<call> ...".
void tDummyWait::BeginWaitProgress(const QString& InfoText, const QString& StatText, int64_t MaxPos, int64_t InitPos,
                                   bool WithCancelCheck) {
  OutputDebugStrF(kWarningLevel, true, 0, "tDummyWait.BeginWaitProgress (%lld/%lld) \"%s\" / \"%s\"; Cancel: %s / %d",
                  static_cast<long long>(InitPos), static_cast<long long>(MaxPos), Text(InfoText).constData(),
                  Text(StatText).constData(), WithCancelCheck ? "True" : "False", CurrentThreadId());
}
void tDummyWait::EndWaitProgress() { OutputDebugStr(kWarningLevel, "tDummyWait.EndWaitProgress"); }
bool tDummyWait::IsInWaitProgress() { return false; }
bool tDummyWait::SetWaitPosition(int64_t NewPos, const QString& NewStatText, int64_t NewMaxPos, bool) {
  OutputDebugStrF(kWarningLevel, true, 0, "tDummyWait.SetWaitPosition (%lld/%lld) \"%s\"",
                  static_cast<long long>(NewPos), static_cast<long long>(NewMaxPos), Text(NewStatText).constData());
  return false;
}
bool tDummyWait::StepPosition(const QString& NewStatText, bool) {
  OutputDebugStrF(kWarningLevel, true, 0, "tDummyWait.StepPosition \"%s\"", Text(NewStatText).constData());
  return false;
}
void tDummyWait::SetNewInfoText(const QString& InfoText) {
  OutputDebugStrF(kWarningLevel, true, 0, "tDummyWait.SetNewInfoText \"%s\"", Text(InfoText).constData());
}
void tDummyWait::AddSubProgress(int64_t NewMax) {
  OutputDebugStrF(kWarningLevel, true, 0, "tDummyWait.AddSubProgress %lld", static_cast<long long>(NewMax));
}
void tDummyWait::ReleaseSubProgress() { OutputDebugStr(kWarningLevel, "tDummyWait.ReleaseSubProgress"); }
void tDummyWait::ResetCancelFlag() { OutputDebugStr(kWarningLevel, "tDummyWait.ResetCancelFlag"); }
int tDummyWait::GetSubProgressDepth() {
  OutputDebugStr(kWarningLevel, "tDummyWait.GetSubProgressDepth");
  return 0;
}
QString tDummyWait::GetCurrentStatText() {
  OutputDebugStr(kWarningLevel, "tDummyWait.GetCurrentStatText");
  return QStringLiteral("?");
}

}  // namespace paravis
