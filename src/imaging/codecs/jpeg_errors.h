#pragma once
/// libjpeg's errors for our JPEG reader and writer: instead of ending the
/// program, the error exit formats the message and jumps back to the caller's
/// setjmp on `jump`. Include after <jpeglib.h>.

#include <csetjmp>

namespace paravis::codec {

struct tJpegErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  /// The first warning that picture data is missing or broken (the decoder
  /// fills what is missing); empty when there was none.
  char damage[JMSG_LENGTH_MAX];
};

inline void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<tJpegErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

/// Sets up `err` as the error manager to hand to libjpeg.
inline jpeg_error_mgr* UseJpegErrors(tJpegErrorMgr& err) {
  jpeg_error_mgr* mgr = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnJpegError;
  err.message[0] = 0;
  err.damage[0] = 0;
  return mgr;
}

}  // namespace paravis::codec
