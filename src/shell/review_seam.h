#pragma once
/// A seam through which a test drives the real program to mark rows, is
/// killed, and checks the offered review after the next start. Read only
/// when PARAVIS_TEST_REVIEW is set; the program behaves as always otherwise.
///
/// - `mark:N`: once the database named on the command line is open, searches
///   it, marks N pictures of the result through the window's mark action,
///   prints "marked N rows R" (R: the result's rows) and goes on running.
/// - `resume`: answers every question with Yes and prints it as
///   "question: <text>"; once the resumed review shows, prints
///   "rows R, marked M" (M: the pictures marked in it) and quits. Without a
///   review within 30 s it prints "no review" and quits with 1.

namespace paravis {

class TFrm_Main;

/// Starts the seam over `main` when the environment asks for it.
void StartReviewSeam(TFrm_Main& main);

}  // namespace paravis
