#include "bitmap/ImageReaderLibraries.h"

#include <jpeglib.h>
#include <limits.h>
#include <png.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* ---- The bytes of a source, walked ahead of the libraries ---- */

enum { kCursorBufferBytes = 4096 };

/* Reads a source byte by byte, and skips over it, without reading a file's skipped bytes. */
struct Cursor {
  const struct BwImageSource* source;
  unsigned long long size, at;
  unsigned long long bufferStart;
  size_t bufferFill;
  unsigned char buffer[kCursorBufferBytes];
};

/* The size of a source; 0 when a file's cannot be told. */
static int SourceSize(const struct BwImageSource* source, unsigned long long* size) {
  long end;
  if (!source) return 0;
  if (!source->file) {
    *size = source->size;
    return source->data != NULL;
  }
  if (fseek(source->file, 0, SEEK_END) != 0) return 0;
  end = ftell(source->file);
  if (end < 0 || fseek(source->file, 0, SEEK_SET) != 0) return 0;
  *size = (unsigned long long)end;
  return 1;
}

static int CursorOpen(struct Cursor* cursor, const struct BwImageSource* source) {
  cursor->source = source;
  cursor->at = 0;
  cursor->bufferStart = 0;
  cursor->bufferFill = 0;
  return SourceSize(source, &cursor->size);
}

/* The next byte, or -1 at the end. */
static int CursorByte(struct Cursor* cursor) {
  if (cursor->at >= cursor->size) return -1;
  if (!cursor->source->file) return cursor->source->data[cursor->at++];
  if (cursor->at < cursor->bufferStart || cursor->at - cursor->bufferStart >= cursor->bufferFill) {
    /* (the size was told by ftell, so the position fits a long) */
    if (fseek(cursor->source->file, (long)cursor->at, SEEK_SET) != 0) return -1;
    cursor->bufferStart = cursor->at;
    cursor->bufferFill = fread(cursor->buffer, 1, sizeof cursor->buffer, cursor->source->file);
    if (cursor->bufferFill == 0) return -1;
  }
  return cursor->buffer[cursor->at++ - cursor->bufferStart];
}

static void CursorSkip(struct Cursor* cursor, unsigned long long count) {
  cursor->at = count < cursor->size - cursor->at ? cursor->at + count : cursor->size;
}

/* ---- PNG ---- */

enum { kPngSignatureSize = 8, kPngHeaderEnd = 26 };

/* No chunk we keep holds more than a palette, and none is kept more than once. The libraries'
 * defaults let a chunk inflate to 8 MB and keep a thousand of them. */
enum { kPngMostChunkBytes = 64 * 1024, kPngMostCachedChunks = 8 };

/* Deflate gives at most 1032 bytes for one byte (runs of 258 bytes in two bits each); a little
 * more is allowed for the stream's own header and a last partial byte. */
enum { kDeflateMostPerByte = 1040 };

static unsigned long BigEndian32(const unsigned char* p) {
  return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}

/* Whether the image data chunks can hold the pixels the header claims: at least their bits,
 * before the row filters, must come out of the compressed bytes. Walks the chunks by their
 * lengths only, one step per chunk. */
static int PngDataCanFill(struct Cursor* cursor, unsigned long width, unsigned long height, int depth,
                          int colourType) {
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  unsigned long long compressed = 0, needed;
  if (colourType > 6 || kChannels[colourType] == 0 || depth == 0 || depth > 16) return 0;
  cursor->at = kPngSignatureSize;
  while (cursor->size - cursor->at >= 12) {
    unsigned char head[8];
    unsigned long length;
    unsigned long long present;
    int i;
    for (i = 0; i < 8; ++i) {
      const int byte = CursorByte(cursor);
      if (byte < 0) return 0;
      head[i] = (unsigned char)byte;
    }
    length = BigEndian32(head);
    present = cursor->size - cursor->at - 4;
    /* (only the bytes the file holds: a chunk cut short claims more) */
    if (memcmp(head + 4, "IDAT", 4) == 0) compressed += length < present ? length : present;
    if (memcmp(head + 4, "IEND", 4) == 0 || length > present) break;
    CursorSkip(cursor, (unsigned long long)length + 4);
  }
  needed = ((unsigned long long)width * height * (unsigned long long)(depth * kChannels[colourType]) + 7) / 8;
  return needed <= (compressed + 1) * kDeflateMostPerByte;
}

/* The size in the header, before the library reads anything: a size beyond the limits is told
 * as it is, one within them the data cannot fill is refused. */
static int PngCheckHeader(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                          int* height) {
  struct Cursor cursor;
  unsigned char head[kPngHeaderEnd];
  unsigned long w, h;
  int i;
  if (!CursorOpen(&cursor, source)) return kBwImageBadData;
  for (i = 0; i < kPngHeaderEnd; ++i) {
    const int byte = CursorByte(&cursor);
    if (byte < 0) return kBwImageBadData;
    head[i] = (unsigned char)byte;
  }
  if (png_sig_cmp(head, 0, kPngSignatureSize) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return kBwImageBadData;
  w = BigEndian32(head + 16);
  h = BigEndian32(head + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFul || h > 0x7FFFFFFFul) return kBwImageBadData;
  *width = (int)w;
  *height = (int)h;
  if (w > (unsigned long)maxSide || h > (unsigned long)maxSide || (unsigned long long)w * h > maxPixels)
    return kBwImageTooLarge;
  return PngDataCanFill(&cursor, w, h, head[24], head[25]) ? kBwImageOk : kBwImageBadData;
}

struct PngInput {
  const struct BwImageSource* source;
  size_t offset;
};

static void PngRead(png_structp png, png_bytep out, png_size_t length) {
  struct PngInput* input = (struct PngInput*)png_get_io_ptr(png);
  if (input->source->file) {
    if (fread(out, 1, length, input->source->file) != length) png_error(png, "truncated");
    return;
  }
  if (length > input->source->size - input->offset) png_error(png, "truncated");
  memcpy(out, input->source->data + input->offset, length);
  input->offset += length;
}

static void PngErrorExit(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

static void PngWarning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

/* What any PNG may cost: its sides, and ancillary chunks skipped unread but for the three that
 * change its pixels (transparency and gamma). */
static void PngSetRules(png_structp png, int maxSide) {
  static const png_byte kRead[] = {'t', 'R', 'N', 'S', 0, 'g', 'A', 'M', 'A', 0, 's', 'R', 'G', 'B', 0};
  png_set_user_limits(png, (png_uint_32)maxSide, (png_uint_32)maxSide);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kRead, (int)(sizeof kRead / 5));
  png_set_chunk_malloc_max(png, kPngMostChunkBytes);
  png_set_chunk_cache_max(png, kPngMostCachedChunks);
}

static const double kScreenGamma = 2.2;
static const double kDefaultFileGamma = 0.45455;

/* Reads the header; with rows, decodes as well (into the rows themselves, then widened in place
 * to words: no second picture is held). */
static int PngRun(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int displayGamma,
                  unsigned int* const* rows, int* width, int* height) {
  png_structp png;
  png_infop info;
  struct PngInput input;
  size_t channels, y, x;
  int w = 0, h = 0;
  const int header = PngCheckHeader(source, maxSide, maxPixels, &w, &h);
  if (header == kBwImageTooLarge && !rows) {
    *width = w;
    *height = h;
  }
  if (header != kBwImageOk) return header;
  if (rows && (w != *width || h != *height)) return kBwImageBadData;
  input.source = source;
  input.offset = 0;
  if (source->file && fseek(source->file, 0, SEEK_SET) != 0) return kBwImageBadData;

  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, PngErrorExit, PngWarning);
  if (!png) return kBwImageNoMemory;
  info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, NULL, NULL);
    return kBwImageNoMemory;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    return kBwImageBadData;
  }
  PngSetRules(png, maxSide);
  png_set_read_fn(png, &input, PngRead);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != (png_uint_32)w || png_get_image_height(png, info) != (png_uint_32)h)
    png_longjmp(png, 1);
  png_set_strip_16(png);
  png_set_expand(png); /* palette to RGB, grey to 8 bits, transparency chunk to alpha */
  {
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  }
  if (displayGamma) {
    double fileGamma = kDefaultFileGamma;
    if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_valid(png, info, PNG_INFO_gAMA))
      png_get_gAMA(png, info, &fileGamma);
    png_set_gamma(png, kScreenGamma, fileGamma);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != (size_t)w * channels) png_longjmp(png, 1);
  if (!rows) {
    png_destroy_read_struct(&png, &info, NULL);
    *width = w;
    *height = h;
    return kBwImageOk;
  }

  /* Every pass lands in the same rows: an interlaced file gives the same picture. A row of
   * words holds the library's row of 3 or 4 bytes a pixel. */
  png_read_image(png, (png_bytepp)rows);
  png_destroy_read_struct(&png, &info, NULL);
  for (y = 0; y < (size_t)h; ++y) {
    const unsigned char* bytes = (const unsigned char*)rows[y];
    unsigned int* out = rows[y];
    /* From the right: a pixel's word lies at or beyond its bytes, over bytes already read. */
    for (x = (size_t)w; x-- > 0;) {
      const unsigned char* in = bytes + x * channels;
      const unsigned int alpha = channels == 4 ? in[3] : 255u;
      out[x] = ((255u - alpha) << 24) | ((unsigned int)in[0] << 16) | ((unsigned int)in[1] << 8) | in[2];
    }
  }
  return kBwImageOk;
}

int BwPngReadSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                  int* height) {
  if (!source || !width || !height) return kBwImageBadData;
  return PngRun(source, maxSide, maxPixels, 0, NULL, width, height);
}

int BwPngReadHeaderSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                        int* height) {
  int w = 0, h = 0, code;
  if (!source || !width || !height) return kBwImageBadData;
  code = PngCheckHeader(source, maxSide, maxPixels, &w, &h);
  if (code == kBwImageOk || code == kBwImageTooLarge) {
    *width = w;
    *height = h;
  }
  return code;
}

int BwPngReadPixels(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int displayGamma,
                    unsigned int* const* rows, int width, int height) {
  if (!source || !rows || width <= 0 || height <= 0) return kBwImageBadData;
  return PngRun(source, maxSide, maxPixels, displayGamma, rows, &width, &height);
}

/* ---- JPEG ---- */

/* The bits of a JPEG's scans that the decoder takes as data, shared among the components each
 * scan carries: the entropy-coded bytes after each scan header, up to the marker that ends them
 * (restart markers within them excluded, a stuffed 0xFF 0x00 one byte). A scan of one component
 * gives it all of its bits. An interleaved scan codes each unit of the picture as a block or
 * blocks of every component in turn (as many as the component's sampling factors multiplied), so
 * its bits are shared among them in that proportion: no bit pays for two components' blocks.
 * Tables, segment headers, anything the decoder skips between segments, fill bytes before a
 * marker and whatever follows the end marker paint nothing. The shares come by component
 * identifier, in units of 1 / kJpegShareUnits bit. 0 when the source cannot be read. */
enum { kJpegShareUnits = 2520 }; /* divisible by every count of blocks an interleaved unit can hold (1 to 10) */

static int JpegScanShares(const struct BwImageSource* source, unsigned long long shares[256]) {
  struct Cursor cursor;
  int pending = -1; /* a marker that ended a scan's data */
  int framed = 0;
  /* The blocks a unit of an interleaved scan holds of each identifier, from the frame header (the
   * first component of an identifier; the decoder refuses a second frame header). */
  unsigned char unitBlocks[256];
  /* The scan that last named each identifier (numbered from 1), so that a scan costs its own
   * header's bytes and no more. */
  unsigned long long namedIn[256], scans = 0;
  memset(shares, 0, 256 * sizeof shares[0]);
  memset(namedIn, 0, sizeof namedIn);
  memset(unitBlocks, 0, sizeof unitBlocks);
  if (!CursorOpen(&cursor, source) || CursorByte(&cursor) != 0xFF || CursorByte(&cursor) != 0xD8) return 0;
  for (;;) {
    int marker, high, low, length, count, distinct = 0, i;
    unsigned char named[256];
    unsigned long long scan = 0, unit = 0;
    if (pending >= 0) {
      marker = pending;
      pending = -1;
    } else {
      int byte;
      do byte = CursorByte(&cursor);
      while (byte >= 0 && byte != 0xFF);
      do marker = CursorByte(&cursor);
      while (marker == 0xFF);
      if (byte < 0 || marker < 0) break;
      if (marker == 0) continue; /* a stuffed zero outside a scan, skipped as the decoder does */
    }
    if (marker == 0xD9) break;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue; /* markers of no length */
    high = CursorByte(&cursor);
    low = CursorByte(&cursor);
    if (high < 0 || low < 0) break;
    length = (high << 8) | low;
    if (length < 2) break;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC && !framed) {
      /* A frame header: precision, height, width, the count of components, then an identifier,
       * the sampling factors and a table for each. */
      int left = length - 2;
      framed = 1;
      count = -1;
      for (i = 0; i < 6 && left > 0; ++i, --left) count = CursorByte(&cursor);
      if (i < 6 || count < 0) break;
      for (i = 0; i < count && left >= 3; ++i, left -= 3) {
        const int id = CursorByte(&cursor), sampling = CursorByte(&cursor);
        if (id < 0 || sampling < 0 || CursorByte(&cursor) < 0) return 1;
        if (!unitBlocks[id]) unitBlocks[id] = (unsigned char)((sampling >> 4) * (sampling & 15));
      }
      CursorSkip(&cursor, (unsigned long long)left);
      continue;
    }
    if (marker != 0xDA) {
      CursorSkip(&cursor, (unsigned long long)(length - 2));
      continue;
    }
    /* The scan's components: their count, then an identifier and a table byte each. A component
     * named twice is counted once (the library gives the second name's data to another, which
     * then counts none). */
    count = CursorByte(&cursor);
    if (count < 0 || length < 3 + 2 * count) break;
    ++scans;
    for (i = 0; i < count; ++i) {
      const int id = CursorByte(&cursor);
      if (id < 0 || CursorByte(&cursor) < 0) return 1;
      if (namedIn[id] != scans) {
        namedIn[id] = scans;
        named[distinct++] = (unsigned char)id;
        unit += unitBlocks[id] ? unitBlocks[id] : 1;
      }
    }
    CursorSkip(&cursor, (unsigned long long)(length - 3 - 2 * count));
    for (;;) {
      int byte = CursorByte(&cursor);
      if (byte < 0) break;
      if (byte != 0xFF) {
        ++scan;
        continue;
      }
      do byte = CursorByte(&cursor);
      while (byte == 0xFF);
      if (byte < 0) break;
      if (byte == 0) {
        ++scan;
      } else if (byte < 0xD0 || byte > 0xD7) {
        pending = byte;
        break;
      }
    }
    /* (a file's bits times the units fit: no source is near 2^50 bytes) */
    if (distinct == 1) {
      shares[named[0]] += scan * 8 * kJpegShareUnits;
    } else {
      for (i = 0; i < distinct; ++i) {
        const unsigned long long blocks = unitBlocks[named[i]] ? unitBlocks[named[i]] : 1;
        shares[named[i]] += scan * 8 * (kJpegShareUnits / unit) * blocks;
      }
    }
    if (pending < 0) break; /* the end of the source */
  }
  return 1;
}

struct JpegReader {
  struct jpeg_error_mgr errors;
  struct jpeg_progress_mgr progress;
  jmp_buf jump;
  int mostScans;
  unsigned long long scanShares[256]; /* by component identifier (here, not in registers a jump could leave stale) */
};

static void JpegErrorExit(j_common_ptr common) {
  struct JpegReader* reader = (struct JpegReader*)common->err;
  longjmp(reader->jump, 1);
}

static void JpegQuiet(j_common_ptr common) { (void)common; }

/* Called before every step of reading a multi-scan file: its scans are refused past the limit. */
static void JpegCountScans(j_common_ptr common) {
  struct JpegReader* reader = (struct JpegReader*)common->err;
  if (common->is_decompressor && ((j_decompress_ptr)common)->input_scan_number > reader->mostScans)
    longjmp(reader->jump, 1);
}

/* Whether every component's own share of the scan data can cover the canvas the header claims.
 * A block of a component takes at least one bit of a scan that names it, and covers 64 pixels,
 * more for a component sampled more coarsely than another. A component that appears in no scan,
 * or whose shares are too small for its blocks, would be painted grey, however large the canvas:
 * the size is taken only as far as each component's data reaches at its own sampling (a few bits
 * spare for the smallest pictures). A component whose identifier another one before it already
 * has gets no scan data of its own from the library, and is given none here. */
static int JpegScansCoverCanvas(const struct jpeg_decompress_struct* cinfo, const unsigned long long shares[256]) {
  const unsigned long long claimed = (unsigned long long)cinfo->image_width * cinfo->image_height;
  int maxH = 1, maxV = 1, c, d;
  for (c = 0; c < cinfo->num_components; ++c) {
    if (cinfo->comp_info[c].h_samp_factor > maxH) maxH = cinfo->comp_info[c].h_samp_factor;
    if (cinfo->comp_info[c].v_samp_factor > maxV) maxV = cinfo->comp_info[c].v_samp_factor;
  }
  for (c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info* component = &cinfo->comp_info[c];
    const int h = component->h_samp_factor, v = component->v_samp_factor;
    unsigned long long bits, perBit;
    if (h <= 0 || v <= 0 || component->component_id < 0 || component->component_id > 255) return 0;
    bits = shares[component->component_id] / kJpegShareUnits;
    for (d = 0; d < c; ++d)
      if (cinfo->comp_info[d].component_id == component->component_id) bits = 0;
    perBit = 64ull * (unsigned long long)((maxH + h - 1) / h) * (unsigned long long)((maxV + v - 1) / v);
    if (claimed > (bits + 8) * perBit) return 0;
  }
  return 1;
}

/* Reads the header; with rows, decodes as well (into the rows themselves, then widened in place
 * to words). */
static int JpegRun(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels,
                   unsigned int* const* rows, int* width, int* height) {
  struct jpeg_decompress_struct cinfo;
  struct JpegReader reader;
  volatile int code = kBwImageBadData;
  unsigned long long claimed;
  size_t x;

  if (!JpegScanShares(source, reader.scanShares)) return kBwImageBadData;
  if (!source->file && (unsigned long)source->size != source->size) return kBwImageTooLarge;
  if (source->file && fseek(source->file, 0, SEEK_SET) != 0) return kBwImageBadData;
  cinfo.err = jpeg_std_error(&reader.errors);
  reader.errors.error_exit = JpegErrorExit;
  reader.errors.output_message = JpegQuiet;
  if (setjmp(reader.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return code;
  }
  jpeg_create_decompress(&cinfo);
  if (source->file)
    jpeg_stdio_src(&cinfo, source->file);
  else
    jpeg_mem_src(&cinfo, (unsigned char*)source->data, (unsigned long)source->size);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > INT_MAX ||
      cinfo.image_height > INT_MAX)
    longjmp(reader.jump, 1);
  claimed = (unsigned long long)cinfo.image_width * cinfo.image_height;
  if (cinfo.image_width > (JDIMENSION)maxSide || cinfo.image_height > (JDIMENSION)maxSide || claimed > maxPixels) {
    if (!rows) {
      *width = (int)cinfo.image_width;
      *height = (int)cinfo.image_height;
    }
    code = kBwImageTooLarge;
    longjmp(reader.jump, 1);
  }
  /* The library paints what a file cut short lacks in grey: the size the header claims is taken
   * only as far as the scan data can cover it. */
  if (!JpegScansCoverCanvas(&cinfo, reader.scanShares)) longjmp(reader.jump, 1);
  if (!rows) {
    *width = (int)cinfo.image_width;
    *height = (int)cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return kBwImageOk;
  }
  if (cinfo.image_width != (JDIMENSION)*width || cinfo.image_height != (JDIMENSION)*height) longjmp(reader.jump, 1);
  cinfo.out_color_space =
      (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) ? JCS_CMYK : JCS_RGB;
  /* Each scan is a pass over every block of its components, whatever few bytes it holds. */
  memset(&reader.progress, 0, sizeof reader.progress);
  reader.progress.progress_monitor = JpegCountScans;
  reader.mostScans = kBwJpegMostScansPerComponent * cinfo.num_components;
  cinfo.progress = &reader.progress;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != (JDIMENSION)*width || (cinfo.output_components != 3 && cinfo.output_components != 4))
    longjmp(reader.jump, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned int* out = rows[cinfo.output_scanline];
    JSAMPROW row = (JSAMPROW)out;
    const size_t components = (size_t)cinfo.output_components;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) longjmp(reader.jump, 1);
    /* From the right: a pixel's word lies at or beyond its bytes, over bytes already read. */
    for (x = cinfo.output_width; x-- > 0;) {
      const unsigned char* in = row + x * components;
      unsigned int r = in[0], g = in[1], b = in[2];
      if (components == 4) {
        /* Inverted CMYK as the common writers store it. */
        const unsigned int k = in[3];
        r = r * k / 255u;
        g = g * k / 255u;
        b = b * k / 255u;
      }
      out[x] = (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return kBwImageOk;
}

int BwJpegReadSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                   int* height) {
  if (!source || !width || !height) return kBwImageBadData;
  return JpegRun(source, maxSide, maxPixels, NULL, width, height);
}

int BwJpegReadPixels(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels,
                     unsigned int* const* rows, int width, int height) {
  if (!source || !rows || width <= 0 || height <= 0) return kBwImageBadData;
  return JpegRun(source, maxSide, maxPixels, rows, &width, &height);
}
