#pragma once
/// The bulk scaler's feeder: works through a list of pictures one at a time,
/// runs one scaling job per picture and writes each result as a .BMP and/or
/// .JPG file into one flat target folder. Every failure becomes one line of
/// the error list; no failure ends the run.
///
/// Output files are never overwritten: a taken name gets a numbered
/// alternative ("name (2).JPG", "name (3).JPG", ...), and every file is
/// written under a temporary name in the target folder and moved to its name
/// only if that name is still free, so a crash or a full disk never leaves a
/// half-written output.
///
/// Threads: Execute runs the work loop in the calling thread; Start runs it in
/// a thread of its own at nice 19, each job at nice 0. The owner's callbacks
/// are called in the feeder's thread and must do their own hand-over (a
/// window marshals them into its event loop). Only one decoded picture and
/// its result exist at any time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread_zoomwell.h"
#include "imaging/bitmap.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/graphic_types.h"

namespace paravis {

/// A width or height that does not limit the result.
inline constexpr int32_t kUnlimitedSize = 999999;

/// The texts of the error list and the status display.
inline constexpr char kErrorOpen[] = "Error (open)";
inline constexpr char kErrorScaling[] = "Error (scaling)";
inline constexpr char kErrorNoBitmap[] = "unknown error (no bitmap available)";
inline constexpr char kErrorAlreadyExists[] = "\"%s\" already exists !";
inline constexpr char kErrorSaving[] = "Error (saving)";
inline constexpr char kStatusSaving[] = "saving %s";

/// The scale modes of the bulk scaler.
enum class tScaleMode { WidthProportional = 1, HeightProportional = 2, Proportional = 3, Stretch = 4 };

/// Everything one run is told.
struct tFeederSettings {
  /// Width and height handed to every job; kUnlimitedSize does not limit.
  int32_t width = 0, height = 0;
  /// The target folder, ending with "/". It is never created.
  std::string target_dir;
  bool stretch = false;
  bool remove_borders = true;
  bool jpeg_output = true;
  bool bmp_output = false;
  /// 5..100.
  uint8_t jpeg_quality = 85;
};

/// A picture whose border removal took more than a quarter of its width or
/// height. The line test takes a faint pattern or a smooth gradient for a
/// border as readily as a plain frame, so such a picture may have lost much
/// of itself; the user is told, to scale it again with its borders kept.
struct tBorderCut {
  std::string path;
  uint32_t columns = 0, width = 0;  ///< columns taken, of the decoded width
  uint32_t rows = 0, height = 0;    ///< rows taken, of the decoded height
};

/// The line that names a tBorderCut: ""PATH": border removal took C of W
/// columns and R of H rows; " followed by `advice` (how to keep the borders
/// where the line is shown).
std::string BorderCutLine(const tBorderCut& cut, const std::string& advice);

/// Width, height and stretch flag for a scale mode: the proportional modes by
/// one side get an unlimited other side.
void ApplyScaleMode(tScaleMode mode, int32_t width, int32_t height, tFeederSettings& settings);

/// The owner's side of a run. Every member is optional and is called in the
/// feeder's thread, synchronously.
struct tFeederCallbacks {
  /// One picture more is being worked on.
  std::function<void()> step_it;
  /// The path being scaled, or "saving NAME ...".
  std::function<void(const std::string& text)> set_status_text;
  /// Whether the job of the next picture reports its progress (with bitmaps)
  /// to `job_status`; asked before every picture. Default: no.
  std::function<bool()> get_progress;
  /// Whether the run ends after the picture just done; asked after every picture.
  std::function<bool()> get_want_break;
  /// The job's status reports while progress is shown.
  tThread_Zoomwell::tStatus job_status;
};

class tThread_Feeder {
 public:
  /// A run over `entries` (list entries as MakeListEntry builds them, copied).
  tThread_Feeder(const tFeederSettings& settings, std::vector<std::string> entries, tFeederCallbacks callbacks = {});
  /// Waits for the feeder's thread.
  ~tThread_Feeder();
  tThread_Feeder(const tThread_Feeder&) = delete;
  tThread_Feeder& operator=(const tThread_Feeder&) = delete;

  /// Called in the feeder's thread when the loop has ended (Start only).
  void SetEndHandler(std::function<void(tThread_Feeder&)> handler) { end_handler_ = std::move(handler); }
  /// Runs the work loop in a thread of its own (once).
  void Start();
  void WaitFor();
  /// The work loop, in the calling thread. Never throws for a single picture.
  void Execute();

  /// One line per failure, in the order they happened. Read after the loop.
  const std::vector<std::string>& errors() const { return errors_; }
  /// Output files written so far.
  const std::vector<std::string>& written() const { return written_; }
  /// The pictures written whose border removal took more than a quarter of
  /// their width or height, in list order. Read after the loop.
  const std::vector<tBorderCut>& border_cuts() const { return border_cuts_; }
  /// One line per picture written from a damaged file (a file cut short):
  /// it was scaled as far as it could be read. Read after the loop.
  const std::vector<std::string>& damaged() const { return damaged_; }

 private:
  void ScaleOne(const std::string& path);
  void WriteOutputs(const std::string& path, const tBitmap24& bitmap, bool grey);
  void SetStatusText(const std::string& text);

  tFeederSettings s_;
  std::vector<std::string> entries_;
  tFeederCallbacks cb_;
  std::function<void(tThread_Feeder&)> end_handler_;
  std::vector<std::string> errors_;
  std::vector<std::string> written_;
  std::vector<tBorderCut> border_cuts_;
  std::vector<std::string> damaged_;
  std::thread thread_;
};

/// The name of the output for `source` in `target_dir` with extension `ext`
/// (".BMP" or ".JPG"): the source's file name with its extension replaced,
/// or, when a file of that name exists, the first free of "NAME (2)EXT",
/// "NAME (3)EXT", ...
std::string OutputName(const std::string& target_dir, const std::string& source, const std::string& ext);

/// Writes `bytes` to a temporary file in the folder of `path`, syncs it and
/// gives it the name `path` only if no file of that name exists. Returns false
/// (and removes the temporary file) when the name is taken; throws EInfMsg
/// with the system's message when writing fails. Nothing half-written is left.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes);

/// Writes `bytes` to `path` through a temporary file, replacing `path` only
/// when the whole file is written. Throws EInfMsg when writing fails.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// ---- The file list ---------------------------------------------------------

/// A list entry: the type's sort letter, the path, and " <WxHxCOLOURS>".
std::string MakeListEntry(const std::string& path, const TGraphicInfo& info);
/// The path of a list entry.
std::string ExtractFileName(const std::string& entry);
/// The list order: by sort letter (JPEG, PNG, TIFF, GIF, BMP, ...), then by
/// path with ASCII letters compared without regard to case, then byte-wise.
bool ListEntryLess(const std::string& a, const std::string& b);

/// The types a run takes by default.
TGraphicTypes DefaultScalerTypes();

/// The pictures found by content below the given files and folders.
struct tSourceList {
  std::vector<std::string> entries;  ///< sorted, without duplicates
  std::vector<std::string> errors;   ///< paths that could not be read at all
  /// Files named on their own that are no picture of a wanted type.
  std::vector<std::string> left_out;
};
/// Folders are read with their files (and, with `recursive`, their
/// subfolders); only regular files are looked at, links to folders are not
/// followed and proc, sysfs and devtmpfs mounts are never entered. Paths are
/// made absolute. `seen` counts every file looked at (for a display).
/// `want_break`, asked before every entry, ends the walk on all levels; the
/// pictures found so far are kept.
tSourceList ListSourcePictures(const std::vector<std::string>& paths, bool recursive, TGraphicTypes wanted,
                               const std::function<void(uint64_t seen, uint64_t added)>& progress = {},
                               const std::function<bool()>& want_break = {});

}  // namespace paravis
