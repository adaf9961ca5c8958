// Enhanced metafiles drawn with Cairo. The picture size is the header's frame
// (in 0.01 mm) at 96 dots per inch, at most 2^24 pixels (larger drawings are
// rendered smaller; they are vectors). Supported records: mapping modes,
// window/viewport origins and extents, world transforms, saved states, pens,
// brushes (stock, solid, hatched as solid), paths (begin/end, fill, stroke,
// clip), lines, polylines, polygons, poly-polygons and Béziers in 16 and 32
// bit form, rectangles, ellipses, and DIB bitmaps (StretchDIBits, BitBlt,
// StretchBlt). Text and raster operations other than copying are not drawn.
// Undrawn area stays transparent.
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

// Format name passed to every byte reader and failure message in this file, so errors are reported
// as coming from EMF.
constexpr const char* kFmt = "EMF";
// Upper bound on rendered pixels, 2^24 = 16,777,216; the decoder also applies PixelLimit() and
// uses whichever is smaller.
constexpr uint64_t kMaxRenderPixels = uint64_t{1} << 24;
// Caps how many SAVEDC states are stacked; a SAVEDC past this count is ignored entirely, so a
// later RESTOREDC that reaches beyond the stack is skipped as well.
constexpr size_t kMaxSavedStates = 1024;

// Record type numbers, read from the first field of each record; any type not handled in Record
// falls to its default branch and is skipped without drawing.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETPOLYFILLMODE = 19,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_STRETCHDIBITS = 81,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
};

// Pen as selected into the state: the low nibble of style equal to 5 marks a null pen, bits 0xF00
// choose the line cap and bits 0xF000 the join; color is a COLORREF with red in the low byte.
struct tPen {
  bool null = false;
  double width = 0;  // logical units; 0 = one device pixel
  uint32_t color = 0;
  uint32_t style = 0;
};
// Brush colour is a COLORREF like the pen's; a null brush suppresses filling and pattern blits.
struct tBrush {
  bool null = false;
  uint32_t color = 0xFFFFFF;
};
// Object table entry created by the pen and brush records; is_pen decides whether selecting it
// replaces the state's pen or its brush, and the other member is ignored.
struct tObject {
  bool is_pen = false;
  tPen pen;
  tBrush brush;
};

// Everything SAVEDC copies and RESTOREDC puts back; map_mode 1 applies no page scaling, and window
// and viewport extents of 1 keep the scaled modes at unit scale until the records set them.
struct tState {
  uint32_t map_mode = 1;
  double win_org[2] = {0, 0}, win_ext[2] = {1, 1}, vp_org[2] = {0, 0}, vp_ext[2] = {1, 1};
  cairo_matrix_t world;
  tPen pen;
  tBrush brush;
  cairo_fill_rule_t fill_rule = CAIRO_FILL_RULE_EVEN_ODD;
  tState() {
    cairo_matrix_init_identity(&world);
    pen.color = 0;
    brush.color = 0xFFFFFF;
  }
};

// Accepts only finite values below 1e7 in magnitude, so huge but finite transform factors are
// rejected like NaN or infinity.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e7; }

// Replays one record at a time onto a Cairo context it does not own; the current drawing state
// lives in st_, the path being recorded stays in the Cairo context between records while in_path_
// is set, and cur_ holds the logical current position.
class tRenderer {
 public:
  // device_to_pixel maps the header's device units to picture pixels; device_per_mm is the scale
  // the metric and English mapping modes use.
  tRenderer(cairo_t* cr, const cairo_matrix_t& device_to_pixel, double device_per_mm)
      : cr_(cr), base_(device_to_pixel), device_per_mm_(device_per_mm) {}

  void Record(uint32_t type, codec::tByteReader& r);

 private:
  // Rebuilds the Cairo matrix from scratch, so it must run after every change to the mapping mode,
  // window or viewport, world transform or a restored state; path points already added keep their
  // old placement because Cairo stores them in device space.
  void ApplyMatrix() {
    // logical -> world -> page (mapping mode) -> device -> picture pixels
    cairo_matrix_t page, m;
    double sx = 1, sy = 1;
    const tState& s = st_;
    // Modes 7 and 8 scale by viewport/window extent, modes 2 to 6 use fixed physical units with y
    // pointing up, and mode 1 or any other value leaves the scale at 1.
    switch (s.map_mode) {
      case 7:
      case 8:
        sx = s.win_ext[0] ? s.vp_ext[0] / s.win_ext[0] : 1;
        sy = s.win_ext[1] ? s.vp_ext[1] / s.win_ext[1] : 1;
        if (s.map_mode == 7) {  // isotropic: the smaller scale both ways
          double k = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(k, sx), sy = std::copysign(k, sy);
        }
        break;
      // Example: with 96 device units per 25 mm, device_per_mm is 3.84, so in mode 2 one logical
      // unit is 0.1 mm = 0.384 device units and sy = -0.384.
      case 2:
        sx = 0.1 * device_per_mm_, sy = -sx;
        break;
      case 3:
        sx = 0.01 * device_per_mm_, sy = -sx;
        break;
      case 4:
        sx = 0.254 * device_per_mm_, sy = -sx;
        break;
      case 5:
        sx = 0.0254 * device_per_mm_, sy = -sx;
        break;
      case 6:
        sx = 25.4 / 1440 * device_per_mm_, sy = -sx;
        break;
      default:
        break;
    }
    // A zero, NaN or enormous scale, for instance a window extent far smaller than its viewport,
    // falls back to unit scale.
    if (!Finite(sx) || !Finite(sy) || sx == 0 || sy == 0) sx = sy = 1;
    // Page mapping: device = vp_org + (logical - win_org) * scale; with win_org 100, vp_org 0 and
    // scale 2, logical 150 lands at device 100.
    cairo_matrix_init(&page, sx, 0, 0, sy, s.vp_org[0] - s.win_org[0] * sx, s.vp_org[1] - s.win_org[1] * sy);
    // cairo_matrix_multiply applies its first matrix first, so points pass through the world
    // transform, then the page mapping, then base_.
    cairo_matrix_multiply(&m, &s.world, &page);
    cairo_matrix_t full;
    cairo_matrix_multiply(&full, &m, &base_);
    if (cairo_matrix_invert(&full) != CAIRO_STATUS_SUCCESS) return;  // degenerate: keep the old one
    // The earlier inversion only tested invertibility and left full inverted; inverting again
    // restores the forward matrix that is installed.
    cairo_matrix_invert(&full);
    cairo_set_matrix(cr_, &full);
  }

  // COLORREF layout: red in the low byte, then green, then blue; the top byte is ignored.
  void SetColor(uint32_t c) {
    cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  }

  // Uses fill_preserve so a following Stroke in Paint still sees the same path.
  void Fill() {
    if (st_.brush.null) return;
    SetColor(st_.brush.color);
    cairo_set_fill_rule(cr_, st_.fill_rule);
    cairo_fill_preserve(cr_);
  }
  void Stroke() {
    if (st_.pen.null) return;
    SetColor(st_.pen.color);
    // Cap 0x100 is square and 0x200 butt, join 0x1000 bevel and 0x2000 miter; any other value,
    // including 0, gives round caps and joins.
    uint32_t cap = st_.pen.style & 0xF00, join = st_.pen.style & 0xF000;
    cairo_set_line_cap(cr_, cap == 0x100   ? CAIRO_LINE_CAP_SQUARE
                            : cap == 0x200 ? CAIRO_LINE_CAP_BUTT
                                           : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, join == 0x1000   ? CAIRO_LINE_JOIN_BEVEL
                             : join == 0x2000 ? CAIRO_LINE_JOIN_MITER
                                              : CAIRO_LINE_JOIN_ROUND);
    // A width of zero or less is drawn one picture pixel wide: resetting to the identity matrix
    // makes the line width count in pixels, and the saved matrix is restored afterwards.
    if (st_.pen.width <= 0) {
      cairo_save(cr_);
      cairo_identity_matrix(cr_);
      cairo_set_line_width(cr_, 1);
      cairo_stroke_preserve(cr_);
      cairo_restore(cr_);
    } else {
      cairo_set_line_width(cr_, st_.pen.width);
      cairo_stroke_preserve(cr_);
    }
  }
  // Draws the current path unless a path is being recorded.
  void Paint(bool fill, bool stroke) {
    if (in_path_) return;
    if (fill) Fill();
    if (stroke) Stroke();
    // Clearing here means each shape is drawn once; the preserve calls above exist only so fill
    // and stroke share one path.
    cairo_new_path(cr_);
  }

  // Reads count points as x,y pairs into pts, either signed 16-bit or signed 32-bit each.
  void Points(codec::tByteReader& r, bool small, uint32_t count, std::vector<double>& pts) {
    const size_t each = small ? 4 : 8;
    // Checking against the bytes left before resizing keeps a huge declared count from allocating
    // memory; 16-bit points need 4 bytes each and 32-bit points 8.
    if (count > r.left() / each) codec::Fail(kFmt, "point count exceeds the record");
    pts.resize(size_t{count} * 2);
    for (uint32_t i = 0; i < count; ++i) {
      if (small) {
        pts[i * 2] = static_cast<int16_t>(r.U16LE());
        pts[i * 2 + 1] = static_cast<int16_t>(r.U16LE());
      } else {
        pts[i * 2] = r.S32LE();
        pts[i * 2 + 1] = r.S32LE();
      }
    }
  }

  // Handles every single-polyline, polygon and Bézier record: the 16-byte bounds are skipped and
  // only the listed points are used.
  void Poly(uint32_t type, codec::tByteReader& r, bool small) {
    r.Skip(16);  // bounds
    const uint32_t count = r.U32LE();
    std::vector<double> p;
    Points(r, small, count, p);
    // The points are read first so a short record still fails; an empty list then draws nothing
    // and leaves cur_ unchanged.
    if (count == 0) return;
    const bool to =
        type == EMR_POLYBEZIERTO || type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO16 || type == EMR_POLYLINETO16;
    const bool bezier =
        type == EMR_POLYBEZIER || type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIER16 || type == EMR_POLYBEZIERTO16;
    const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
    size_t i = 0;
    // The "to" variants start at the current position: inside a path from the path's own current
    // point if one exists, otherwise from cur_; the others start at their first point.
    if (to) {
      if (!in_path_) cairo_new_path(cr_);
      if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, cur_[0], cur_[1]);
    } else {
      if (!in_path_) cairo_new_path(cr_);
      cairo_move_to(cr_, p[0], p[1]);
      i = 1;
    }
    if (bezier) {
      // Béziers consume three points per curve; with 7 points and no "to", point 0 is the start,
      // points 1–3 and 4–6 make two curves, and leftover points short of a group of three are
      // dropped.
      for (; i + 3 <= count; i += 3)
        cairo_curve_to(cr_, p[i * 2], p[i * 2 + 1], p[i * 2 + 2], p[i * 2 + 3], p[i * 2 + 4], p[i * 2 + 5]);
    } else {
      for (; i < count; ++i) cairo_line_to(cr_, p[i * 2], p[i * 2 + 1]);
    }
    // The last listed point becomes the current position for later LINETO and "to" records.
    cur_[0] = p[(count - 1) * 2], cur_[1] = p[(count - 1) * 2 + 1];
    if (polygon) cairo_close_path(cr_);
    // Only polygons are filled; lines and curves are just stroked.
    Paint(polygon, true);
  }

  // Draws several figures from one record: a list of per-figure point counts followed by all
  // points in one run, each figure starting with a move so figures are not joined.
  void PolyPoly(codec::tByteReader& r, bool small, bool polygon) {
    r.Skip(16);
    const uint32_t n = r.U32LE(), total = r.U32LE();
    // Each count takes 4 bytes, so more counts than remaining bytes / 4 cannot fit in the record.
    if (n > r.left() / 4) codec::Fail(kFmt, "polygon count exceeds the record");
    std::vector<uint32_t> counts(n);
    uint64_t sum = 0;
    // Summing in 64 bits keeps counts such as 0xFFFFFFFF plus 1 from wrapping round to match
    // total.
    for (auto& c : counts) sum += c = r.U32LE();
    if (sum != total) codec::Fail(kFmt, "inconsistent poly-polygon record");
    std::vector<double> p;
    Points(r, small, total, p);
    if (!in_path_) cairo_new_path(cr_);
    size_t k = 0;
    for (uint32_t c : counts) {
      for (uint32_t i = 0; i < c; ++i, ++k) {
        if (i == 0)
          cairo_move_to(cr_, p[k * 2], p[k * 2 + 1]);
        else
          cairo_line_to(cr_, p[k * 2], p[k * 2 + 1]);
      }
      // A figure with zero points adds nothing, so only non-empty figures are closed.
      if (polygon && c) cairo_close_path(cr_);
    }
    Paint(polygon, true);
  }

  // Draws a DIB from a blit record: x,y,cx,cy is the destination rectangle in logical units,
  // sx,sy,scx,scy the source rectangle in bitmap pixels, and the offsets are relative to record.
  void Bitmap(double x, double y, double cx, double cy, int32_t sx, int32_t sy, int32_t scx, int32_t scy, tBytes record,
              uint32_t off_bmi, uint32_t cb_bmi, uint32_t off_bits, uint32_t cb_bits) {
    // With no bitmap header the record only paints the destination rectangle with the current
    // brush; the raster operation is not read.
    if (cb_bmi == 0) {  // a pattern blit: fill with the brush
      if (in_path_ || st_.brush.null) return;
      cairo_new_path(cr_);
      cairo_rectangle(cr_, x, y, cx, cy);
      SetColor(st_.brush.color);
      cairo_fill(cr_);
      return;
    }
    // Sizes are compared against the remaining length rather than summed with offsets, so the
    // check itself cannot overflow.
    if (off_bmi > record.size() || cb_bmi > record.size() - off_bmi || off_bits > record.size() ||
        cb_bits > record.size() - off_bits)
      codec::Fail(kFmt, "bitmap record points outside itself");
    tBytes header = record.subspan(off_bmi, cb_bmi);
    tPicture dib = codec::DecodeDib(header, record.subspan(off_bits, cb_bits), {}, kFmt);
    const uint32_t w = dib.bitmap.width(), h = dib.bitmap.height();
    // A header of at least 40 bytes stores a signed height at offset 8; a positive height means
    // rows are stored bottom first, which changes where the source rectangle lies.
    bool bottom_up =
        header.size() >= 12 && codec::tByteReader(header, kFmt).U32LE() >= 40 &&
        static_cast<int32_t>(header[8] | header[9] << 8 | header[10] << 16 | uint32_t(header[11]) << 24) > 0;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w), int(h));
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      codec::Fail(kFmt, "cannot create a bitmap of %u x %u pixels", w, h);
    }
    cairo_surface_flush(img);
    uint8_t* px = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // Packs each 3-byte pixel into Cairo's RGB24 word, byte 2 into bits 16–23 (red) and byte 0
    // into the low byte, the same byte order the final copy-out uses.
    for (uint32_t yy = 0; yy < h; ++yy) {
      uint32_t* row = reinterpret_cast<uint32_t*>(px + size_t(yy) * size_t(stride));
      const uint8_t* s = dib.bitmap.Row(yy);
      for (uint32_t xx = 0; xx < w; ++xx)
        row[xx] = 0xFF000000u | uint32_t(s[xx * 3 + 2]) << 16 | uint32_t(s[xx * 3 + 1]) << 8 | s[xx * 3];
    }
    cairo_surface_mark_dirty(img);
    // A zero source size means the whole bitmap is the source.
    if (scx == 0 || scy == 0) scx = int32_t(w), scy = int32_t(h);
    // Source y is flipped for bottom-first bitmaps: with h = 100, sy = 10 and scy = 20, the source
    // rows start at 100 - 10 - 20 = 70 from the top.
    const double top = bottom_up ? double(h) - sy - scy : sy;
    // Nothing is drawn while a path is recorded or when the destination has zero width or height,
    // which would also make the scale below non-invertible.
    if (!in_path_ && cx != 0 && cy != 0) {
      cairo_save(cr_);
      cairo_new_path(cr_);
      cairo_rectangle(cr_, x, y, cx, cy);
      cairo_clip(cr_);
      cairo_translate(cr_, x, y);
      // Maps scx source pixels onto cx logical units; cx = 200 and scx = 100 stretch by 2, and the
      // clip keeps the image inside the destination rectangle.
      cairo_scale(cr_, cx / scx, cy / scy);
      cairo_set_source_surface(cr_, img, -double(sx), -top);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
      cairo_paint(cr_);
      cairo_restore(cr_);
    }
    cairo_surface_destroy(img);
  }

  cairo_t* cr_;
  // Device-units-to-pixels matrix, the last factor of every matrix ApplyMatrix builds.
  cairo_matrix_t base_;
  double device_per_mm_;
  tState st_;
  // Kept in step with the Cairo save stack: every push here has a cairo_save and every pop a
  // cairo_restore, so clipping is restored together with the state.
  std::vector<tState> saved_;
  // Keyed by the handle number in the record; creating a handle again overwrites it, and selection
  // copies the entry, so deleting it later leaves the selected pen or brush in use.
  std::map<uint32_t, tObject> objects_;
  // Set between BEGINPATH and the record that ends, uses or discards the path; while set, shapes
  // only add to the Cairo path instead of being drawn.
  bool in_path_ = false;
  // Current position in logical units, set by MOVETOEX, LINETO and the poly records; it is not
  // part of tState, so save and restore leave it alone.
  double cur_[2] = {0, 0};
};

// Interprets one record whose 8-byte type and size header has already been removed; reads past the
// record's end throw and the caller skips the record.
void tRenderer::Record(uint32_t type, codec::tByteReader& r) {
  auto pair = [&](double* out) {
    out[0] = r.S32LE();
    out[1] = r.S32LE();
  };
  switch (type) {
    case EMR_SETMAPMODE:
      st_.map_mode = r.U32LE();
      ApplyMatrix();
      break;
    case EMR_SETWINDOWEXTEX:
      pair(st_.win_ext);
      ApplyMatrix();
      break;
    case EMR_SETWINDOWORGEX:
      pair(st_.win_org);
      ApplyMatrix();
      break;
    case EMR_SETVIEWPORTEXTEX:
      pair(st_.vp_ext);
      ApplyMatrix();
      break;
    case EMR_SETVIEWPORTORGEX:
      pair(st_.vp_org);
      ApplyMatrix();
      break;
    // The six floats arrive as raw IEEE bits; any non-finite or oversized element skips the record
    // and leaves the world transform unchanged.
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      float f[6];
      for (float& v : f) {
        uint32_t bits = r.U32LE();
        std::memcpy(&v, &bits, 4);
      }
      for (float v : f)
        if (!Finite(v)) return;
      cairo_matrix_t x;
      cairo_matrix_init(&x, f[0], f[1], f[2], f[3], f[4], f[5]);
      // Set always replaces (mode 4); modify resets with 1, puts the new matrix before the old one
      // with 2 or after it with 3, and any other mode leaves the transform as it was.
      uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32LE();
      cairo_matrix_t old = st_.world;
      if (mode == 1)
        cairo_matrix_init_identity(&st_.world);
      else if (mode == 2)
        cairo_matrix_multiply(&st_.world, &x, &old);  // x first, then the old one
      else if (mode == 3)
        cairo_matrix_multiply(&st_.world, &old, &x);
      else if (mode == 4)
        st_.world = x;
      ApplyMatrix();
      break;
    }
    case EMR_SAVEDC:
      if (saved_.size() < kMaxSavedStates) {
        saved_.push_back(st_);
        cairo_save(cr_);
      }
      break;
    // Only negative values are accepted, counting back from the newest saved state; -2 drops the
    // newest state and restores the one before it, while zero, positive values or values deeper
    // than the stack are ignored.
    case EMR_RESTOREDC: {
      int32_t rel = r.S32LE();
      size_t n = rel < 0 ? size_t(-int64_t{rel}) : 0;
      if (n == 0 || n > saved_.size()) break;
      for (size_t i = 1; i < n; ++i) {
        saved_.pop_back();
        cairo_restore(cr_);
      }
      st_ = saved_.back();
      saved_.pop_back();
      cairo_restore(cr_);
      ApplyMatrix();
      break;
    }
    case EMR_SETPOLYFILLMODE:
      st_.fill_rule = r.U32LE() == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
      break;
    // The pen width is the x of a point; its y is read and dropped.
    case EMR_CREATEPEN: {
      uint32_t ih = r.U32LE();
      tObject o;
      o.is_pen = true;
      o.pen.style = r.U32LE();
      o.pen.width = r.S32LE();
      r.S32LE();
      o.pen.color = r.U32LE();
      // Style low nibble 5 is the null pen, which Stroke skips.
      o.pen.null = (o.pen.style & 0xF) == 5;
      objects_[ih] = o;
      break;
    }
    // The 16 skipped bytes are bitmap offset and size fields; only style, width, brush style and
    // colour are used.
    case EMR_EXTCREATEPEN: {
      uint32_t ih = r.U32LE();
      r.Skip(16);
      tObject o;
      o.is_pen = true;
      o.pen.style = r.U32LE();
      o.pen.width = r.U32LE();
      uint32_t brush_style = r.U32LE();
      o.pen.color = r.U32LE();
      o.pen.null = (o.pen.style & 0xF) == 5 || brush_style == 1;
      // Without bit 0x10000 in the style the width is ignored and set to zero, which Stroke draws
      // one pixel wide.
      if (!(o.pen.style & 0x10000)) o.pen.width = 0;  // cosmetic pen
      objects_[ih] = o;
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      uint32_t ih = r.U32LE();
      tObject o;
      uint32_t style = r.U32LE();
      o.brush.color = r.U32LE();
      // Brush style 1 is the null brush; every other style, hatched included, fills with its
      // colour.
      o.brush.null = style == 1;
      objects_[ih] = o;
      break;
    }
    case EMR_SELECTOBJECT: {
      uint32_t ih = r.U32LE();
      // Handles with the top bit set name stock objects: indices 0–4 are brushes from white to
      // black, 5 a null brush, 6 a white pen, 7 a black pen and 8 a null pen; any other index is
      // ignored.
      if (ih & 0x80000000u) {
        static const uint32_t kBrushes[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        uint32_t i = ih & 0x7FFFFFFF;
        if (i <= 4)
          st_.brush = {false, kBrushes[i]};
        else if (i == 5)
          st_.brush.null = true;
        else if (i == 6)
          st_.pen = {false, 0, 0xFFFFFF, 0};
        else if (i == 7)
          st_.pen = {false, 0, 0, 0};
        else if (i == 8)
          st_.pen.null = true;
        break;
      }
      auto it = objects_.find(ih);
      // Selecting a handle that was never created or was deleted is ignored.
      if (it == objects_.end()) break;
      if (it->second.is_pen)
        st_.pen = it->second.pen;
      else
        st_.brush = it->second.brush;
      break;
    }
    case EMR_DELETEOBJECT:
      objects_.erase(r.U32LE());
      break;
    // Outside a path this only moves cur_; the next LINETO or "to" record starts from it.
    case EMR_MOVETOEX:
      pair(cur_);
      if (in_path_) cairo_move_to(cr_, cur_[0], cur_[1]);
      break;
    // Outside a path each LINETO is stroked at once as a single segment; inside one it extends the
    // recorded figure, starting at cur_ if the path has no current point yet.
    case EMR_LINETO: {
      double p[2];
      pair(p);
      if (!in_path_) {
        cairo_new_path(cr_);
        cairo_move_to(cr_, cur_[0], cur_[1]);
        cairo_line_to(cr_, p[0], p[1]);
        Paint(false, true);
      } else {
        if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, cur_[0], cur_[1]);
        cairo_line_to(cr_, p[0], p[1]);
      }
      cur_[0] = p[0], cur_[1] = p[1];
      break;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      Poly(type, r, false);
      break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      Poly(type, r, true);
      break;
    case EMR_POLYPOLYGON:
      PolyPoly(r, false, true);
      break;
    case EMR_POLYPOLYLINE:
      PolyPoly(r, false, false);
      break;
    case EMR_POLYPOLYGON16:
      PolyPoly(r, true, true);
      break;
    case EMR_POLYPOLYLINE16:
      PolyPoly(r, true, false);
      break;
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ELLIPSE: {
      double a[2], b[2];
      pair(a);
      pair(b);
      if (!in_path_) cairo_new_path(cr_);
      // RoundRect's corner size is not read, so it draws as a plain rectangle.
      if (type == EMR_ELLIPSE) {
        double rx = (b[0] - a[0]) / 2, ry = (b[1] - a[1]) / 2;
        // A zero radius would make cairo_scale non-invertible and put the context into an error
        // state that stops decoding, so a flat ellipse adds nothing.
        if (rx != 0 && ry != 0) {
          cairo_save(cr_);
          cairo_translate(cr_, a[0] + rx, a[1] + ry);
          cairo_scale(cr_, rx, ry);
          // Starting a new sub-path keeps the arc from being joined by a line to a previous point
          // in a recorded path.
          cairo_new_sub_path(cr_);
          cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
          cairo_close_path(cr_);
          cairo_restore(cr_);
        }
      } else {
        cairo_rectangle(cr_, a[0], a[1], b[0] - a[0], b[1] - a[1]);
      }
      Paint(true, true);
      break;
    }
    case EMR_BEGINPATH:
      in_path_ = true;
      // Any leftover path is discarded so the recorded path starts empty.
      cairo_new_path(cr_);
      break;
    case EMR_ENDPATH:
      in_path_ = false;
      break;
    case EMR_ABORTPATH:
      in_path_ = false;
      cairo_new_path(cr_);
      break;
    case EMR_CLOSEFIGURE:
      if (cairo_has_current_point(cr_)) cairo_close_path(cr_);
      break;
    // The path-drawing records end recording before calling Paint, which draws nothing while
    // in_path_ is set.
    case EMR_FILLPATH:
      in_path_ = false;
      Paint(true, false);
      break;
    case EMR_STROKEPATH:
      in_path_ = false;
      Paint(false, true);
      break;
    case EMR_STROKEANDFILLPATH:
      in_path_ = false;
      Paint(true, true);
      break;
    case EMR_SELECTCLIPPATH: {
      uint32_t mode = r.U32LE();
      in_path_ = false;
      // Only these two modes clip, both by intersecting with the current clip; the path is
      // discarded in every mode.
      if (mode == 1 || mode == 5) {  // RGN_AND, RGN_COPY
        cairo_set_fill_rule(cr_, st_.fill_rule);
        cairo_clip(cr_);
      }
      cairo_new_path(cr_);
      break;
    }
    // The rectangle is read even inside a path so the record is consumed; the clip then lasts
    // until a RESTOREDC unwinds the matching save.
    case EMR_INTERSECTCLIPRECT: {
      double a[2], b[2];
      pair(a);
      pair(b);
      if (in_path_) break;
      cairo_new_path(cr_);
      cairo_rectangle(cr_, a[0], a[1], b[0] - a[0], b[1] - a[1]);
      cairo_clip(cr_);
      break;
    }
    case EMR_STRETCHDIBITS: {
      // The whole remaining record is taken so the bitmap offsets can be resolved inside it.
      tBytes rec = r.Take(r.left());
      codec::tByteReader f(rec, kFmt);
      f.Skip(16);
      int32_t x = f.S32LE(), y = f.S32LE(), sx = f.S32LE(), sy = f.S32LE(), scx = f.S32LE(), scy = f.S32LE();
      uint32_t off_bmi = f.U32LE(), cb_bmi = f.U32LE(), off_bits = f.U32LE(), cb_bits = f.U32LE();
      f.U32LE();
      f.U32LE();
      int32_t cx = f.S32LE(), cy = f.S32LE();
      // Offsets count from the record start, 8 bytes before `rec`.
      if (off_bmi < 8 || off_bits < 8) codec::Fail(kFmt, "bitmap record points outside itself");
      Bitmap(x, y, cx, cy, sx, sy, scx, scy, rec, off_bmi - 8, cb_bmi, off_bits - 8, cb_bits);
      break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      tBytes rec = r.Take(r.left());
      codec::tByteReader f(rec, kFmt);
      f.Skip(16);
      int32_t x = f.S32LE(), y = f.S32LE(), cx = f.S32LE(), cy = f.S32LE();
      // The raster operation is skipped, so every blit draws as a plain copy.
      f.U32LE();  // raster operation
      int32_t sx = f.S32LE(), sy = f.S32LE();
      f.Skip(24 + 4 + 4);  // source transform, background colour, usage
      uint32_t off_bmi = f.U32LE(), cb_bmi = f.U32LE(), off_bits = f.U32LE(), cb_bits = f.U32LE();
      int32_t scx = cx, scy = cy;
      if (type == EMR_STRETCHBLT) scx = f.S32LE(), scy = f.S32LE();
      // Pattern blits carry no bitmap, so their offsets are not checked and zero is passed in
      // their place.
      if (cb_bmi && (off_bmi < 8 || off_bits < 8)) codec::Fail(kFmt, "bitmap record points outside itself");
      Bitmap(x, y, cx, cy, sx, sy, scx, scy, rec, cb_bmi ? off_bmi - 8 : 0, cb_bmi, cb_bmi ? off_bits - 8 : 0, cb_bits);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Reads the fixed header, sizes the picture, then replays records in order until EMR_EOF, a
// damaged record header or the end of data, and finally converts Cairo's premultiplied ARGB into a
// 24-bit bitmap with separate alpha.
tPicture DecodeEMF(tBytes data, const tDecodeOptions& opt) {
  codec::tByteReader r(data, kFmt);
  if (r.U32LE() != EMR_HEADER) codec::Fail(kFmt, "not an enhanced metafile");
  const uint32_t header_size = r.U32LE();
  const int32_t bl = r.S32LE(), bt = r.S32LE(), br = r.S32LE(), bb = r.S32LE();
  const int32_t fl = r.S32LE(), ft = r.S32LE(), fr = r.S32LE(), fb = r.S32LE();
  if (r.U32LE() != 0x464D4520) codec::Fail(kFmt, "not an enhanced metafile");
  // Skips the header fields between the signature and the reference device size; only the device
  // size in units and in millimetres is used from that part.
  r.Skip(28);
  int32_t dev_cx = r.S32LE(), dev_cy = r.S32LE(), mm_cx = r.S32LE(), mm_cy = r.S32LE();
  if (header_size < 88 || header_size > data.size()) codec::Fail(kFmt, "invalid header");
  // A missing or non-positive reference device falls back to 96 units per 25 mm, about 3.84 per
  // mm.
  if (dev_cx <= 0 || dev_cy <= 0 || mm_cx <= 0 || mm_cy <= 0) dev_cx = dev_cy = 96, mm_cx = mm_cy = 25;  // ~96 dpi
  const double dpm_x = double(dev_cx) / mm_cx, dpm_y = double(dev_cy) / mm_cy;  // device units per mm

  // The drawing's area in device units: the frame when it is usable, else the bounds.
  double x0, y0, x1, y1, width_px, height_px;
  if (fr > fl && fb > ft) {
    // The frame is in 0.01 mm, so dividing by 100 gives millimetres and multiplying by units per
    // mm gives device units.
    x0 = fl / 100.0 * dpm_x, y0 = ft / 100.0 * dpm_y, x1 = fr / 100.0 * dpm_x, y1 = fb / 100.0 * dpm_y;
    // 2540 hundredths of a millimetre make an inch, so a frame 25400 wide becomes 25400 * 96 /
    // 2540 = 960 pixels.
    width_px = std::round((double(fr) - fl) * 96 / 2540);
    height_px = std::round((double(fb) - ft) * 96 / 2540);
  } else if (br >= bl && bb >= bt) {
    // Bounds are inclusive device coordinates, hence the +1: bounds 0..99 give 100 pixels.
    x0 = bl, y0 = bt, x1 = double(br) + 1, y1 = double(bb) + 1;
    width_px = x1 - x0, height_px = y1 - y0;
  } else {
    codec::Fail(kFmt, "the header declares no picture area");
  }
  // Written as a negated comparison so that NaN also becomes 1.
  if (!(width_px >= 1)) width_px = 1;
  if (!(height_px >= 1)) height_px = 1;
  // Vector drawings larger than the render cap are drawn smaller.
  const double cap = double(std::min<uint64_t>(kMaxRenderPixels, PixelLimit()));
  if (width_px * height_px > cap) {
    // Scales both sides by the same factor: 8192 x 4096 is 2^25, k = sqrt(0.5), giving 5792 x 2896
    // = 16,773,632, within 2^24; flooring keeps the product under the cap.
    double k = std::sqrt(cap / (width_px * height_px));
    width_px = std::max(1.0, std::floor(width_px * k));
    height_px = std::max(1.0, std::floor(height_px * k));
  }
  const uint32_t w = uint32_t(width_px), h = uint32_t(height_px);
  codec::CheckPixelLimit(kFmt, w, h);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  cairo_t* cr = cairo_create(surface);
  // Destroys the context and surface on every exit, including the throws below.
  struct tCairo {
    cairo_surface_t* s;
    cairo_t* c;
    ~tCairo() {
      cairo_destroy(c);
      cairo_surface_destroy(s);
    }
  } holder{surface, cr};
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) codec::Fail(kFmt, "cannot create a drawing surface");
  cairo_matrix_t base;
  // Pixels per device unit along each axis; with x0 = 0, x1 = 3686.4 and w = 960, kx = 0.26, and
  // the translation puts the area's top-left corner at pixel 0,0.
  const double kx = (x1 - x0) > 0 ? w / (x1 - x0) : 1, ky = (y1 - y0) > 0 ? h / (y1 - y0) : 1;
  cairo_matrix_init(&base, kx, 0, 0, ky, -x0 * kx, -y0 * ky);
  // Metric mapping modes use a single scale, the average of the horizontal and vertical units per
  // mm.
  tRenderer renderer(cr, base, (dpm_x + dpm_y) / 2);
  cairo_set_matrix(cr, &base);

  size_t pos = header_size;
  r.Seek(pos);
  codec::tProgressReporter progress(opt.progress, static_cast<uint32_t>(std::min<size_t>(data.size(), UINT32_MAX)));
  while (pos + 8 <= data.size()) {
    codec::tByteReader head(data.subspan(pos, 8), kFmt);
    const uint32_t type = head.U32LE(), size = head.U32LE();
    // A record size under 8, not a multiple of 4 or past the end stops decoding, keeping what has
    // been drawn so far.
    if (size < 8 || size % 4 != 0 || size > data.size() - pos) break;  // damaged tail: keep what is drawn
    if (type == EMR_EOF) break;
    codec::tByteReader rec(data.subspan(pos + 8, size - 8), kFmt);
    try {
      renderer.Record(type, rec);
    } catch (const EDecodeError&) {
      // A short or inconsistent record is skipped, as Windows does.
    }
    // A Cairo error, unlike a bad record, ends decoding with a failure.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
      codec::Fail(kFmt, "drawing failed: %s", cairo_status_to_string(cairo_status(cr)));
    pos += size;
    progress.Step(static_cast<uint32_t>(std::min<size_t>(pos, UINT32_MAX)));
  }
  cairo_surface_flush(surface);
  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  pic.alpha.resize(size_t{w} * h);
  const uint8_t* px = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(px + size_t(y) * size_t(stride));
    uint8_t* dst = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = row[x], a = p >> 24;
      pic.alpha[size_t{y} * w + x] = uint8_t(a);
      // Fully transparent pixels keep whatever colour the new bitmap starts with; dividing by an
      // alpha of zero is thereby avoided.
      if (a == 0) continue;
      // Cairo keeps premultiplied colour.
      dst[x * 3 + 2] = uint8_t(std::min(255u, (((p >> 16) & 0xFF) * 255 + a / 2) / a));
      dst[x * 3 + 1] = uint8_t(std::min(255u, (((p >> 8) & 0xFF) * 255 + a / 2) / a));
      dst[x * 3] = uint8_t(std::min(255u, ((p & 0xFF) * 255 + a / 2) / a));
    }
  }
  return pic;
}

}  // namespace paravis
