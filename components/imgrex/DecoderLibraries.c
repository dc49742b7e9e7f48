/*
 * Turns PNG and JPEG bytes held in memory into a picture size or into 32-bit pixel words, using
 * libpng and libjpeg. A caller reads the size first, allocates width x height words and then
 * decodes; the decode reads the size again and refuses a picture that does not match it. Once a
 * decoder is set up, library errors and its own failures jump to one recovery block, which frees
 * the buffers and returns whatever the local code variable holds at that moment. Both JPEG entry
 * points share JpegRun, where a null pixel pointer asks for the size alone.
 */
#include "components/imgrex/DecoderLibraries.h"

#include <stdio.h> /* before jpeglib.h, which uses FILE */

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* ---- PNG ---- */

enum { kPngSignatureSize = 8, kPngHeaderEnd = 24 };

/* A read position over bytes that stay the caller's. offset never passes size, so size - offset
   cannot wrap. */
struct MemoryReader {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

static void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  struct MemoryReader* reader = (struct MemoryReader*)png_get_io_ptr(png);
  /* png_error leaves through PngErrorExit and does not come back, so the copy runs only when
     enough bytes remain. */
  if (length > reader->size - reader->offset) png_error(png, "truncated");
  memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
}

/* libpng cannot go on after an error, so this must not return; it jumps to the setjmp in
   ImgrexPngDecode. */
static void PngErrorExit(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

static void PngWarning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

static unsigned long BigEndian32(const unsigned char* p) {
  /* The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
     an int. Bytes 00 00 01 2C give 300. */
  return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}

/* Deflate gives at most 1032 bytes for one byte (runs of 258 bytes in two bits each); a little
 * more is allowed for the stream's own header and a last partial byte. */
enum { kDeflateMostPerByte = 1040 };

/* Whether the image data chunks can hold the pixels the header claims: at least their bits,
 * before the row filters, must come out of the compressed bytes. Walks the chunks by their
 * lengths only, one step per chunk. */
static int PngDataCanFill(const unsigned char* data, size_t size, unsigned long width, unsigned long height) {
  /* Samples per pixel, indexed by PNG colour type; 0 marks the numbers 1 and 5, which PNG does not
     define. */
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  /* A file too short for these fields gets depth 0 or colour type 7, and the test below refuses
     either. */
  const int depth = size > 24 ? data[24] : 0, colourType = size > 25 ? data[25] : 7;
  unsigned long long compressed = 0, needed;
  size_t at = kPngSignatureSize;
  if (colourType > 6 || kChannels[colourType] == 0 || depth == 0 || depth > 16) return 0;
  /* 12 bytes are a chunk's length, type and checksum. The loop breaks before at could pass size,
     so the subtraction cannot wrap. */
  while (size - at >= 12) {
    const unsigned long length = BigEndian32(data + at);
    const size_t present = size - at - 12;
    /* (only the bytes the file holds: a chunk cut short claims more) */
    if (memcmp(data + at + 4, "IDAT", 4) == 0) compressed += length < present ? length : present;
    if (memcmp(data + at + 4, "IEND", 4) == 0 || length > present) break;
    at += 12 + (size_t)length;
  }
  /* Rounded up to whole bytes. A 1000 x 1000 picture with four 8-bit channels needs 4,000,000
     bytes, so at least 3846 compressed ones: 3847 * 1040 is 4,000,880, while one byte fewer gives
     3,999,840. */
  needed = ((unsigned long long)width * height * (unsigned long long)(depth * kChannels[colourType]) + 7) / 8;
  return needed <= (compressed + 1) * kDeflateMostPerByte;
}

int ImgrexPngSize(const unsigned char* data, size_t size, int* width, int* height) {
  unsigned long w, h;
  /* The length is tested first, since the fixed offsets read below reach up to byte 23. */
  if (!data || size < kPngHeaderEnd || png_sig_cmp(data, 0, kPngSignatureSize) != 0) return kImgrexBadData;
  if (memcmp(data + 12, "IHDR", 4) != 0) return kImgrexBadData;
  w = BigEndian32(data + 16);
  h = BigEndian32(data + 20);
  /* Larger values would not fit the int results, which are written only on success. */
  if (w == 0 || h == 0 || w > 0x7FFFFFFFul || h > 0x7FFFFFFFul) return kImgrexBadData;
  /* A size the file's data cannot fill is refused before a pixel is allocated for it. */
  if (w <= kImgrexMaxSide && h <= kImgrexMaxSide && (unsigned long long)w * h <= kImgrexMaxPixels &&
      !PngDataCanFill(data, size, w, h))
    return kImgrexBadData;
  *width = (int)w;
  *height = (int)h;
  return kImgrexOk;
}

int ImgrexPngDecode(const unsigned char* data, size_t size, int maxSide, unsigned int* pixels, int width,
                    int height) {
  png_structp png;
  png_infop info;
  /* Volatile, like code below, because these change after setjmp and are read after longjmp;
     without it their values there would be indeterminate. */
  unsigned char* volatile rows = NULL;
  png_bytep* volatile rowPointers = NULL;
  volatile int code = kImgrexBadData;
  struct MemoryReader reader;
  size_t rowBytes, channels, y, x;
  int checkWidth = 0, checkHeight = 0;

  if (!pixels || width <= 0 || height <= 0) return kImgrexBadData;
  if (ImgrexPngSize(data, size, &checkWidth, &checkHeight) != kImgrexOk) return kImgrexBadData;
  if (checkWidth > maxSide || checkHeight > maxSide) return kImgrexTooLarge;
  /* The caller's buffer was sized from width and height, so another size would write outside it or
     leave part unpainted. */
  if (checkWidth != width || checkHeight != height) return kImgrexBadData;

  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, PngErrorExit, PngWarning);
  if (!png) return kImgrexNoMemory;
  info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, NULL, NULL);
    return kImgrexNoMemory;
  }
  /* Reached a second time by any jump below. The pointers may still be NULL here, which free
     accepts. */
  if (setjmp(png_jmpbuf(png))) {
    free(rowPointers);
    free(rows);
    png_destroy_read_struct(&png, &info, NULL);
    return code;
  }
  png_set_user_limits(png, (png_uint_32)maxSide, (png_uint_32)maxSide);
  reader.data = data;
  reader.size = size;
  reader.offset = 0;
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_expand(png); /* palette to RGB, grey to 8 bits, transparency chunk to alpha */
  {
    /* This is still the file's own colour type, as the transformations take effect only at
       png_read_update_info. */
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  /* Must follow the transformation requests: channels and row bytes then describe the converted
     rows rather than the stored ones. */
  png_read_update_info(png, info);
  channels = png_get_channels(png, info);
  rowBytes = png_get_rowbytes(png, info);
  /* The copy loop steps by 3 or 4 bytes and expects rows without padding. */
  if ((channels != 3 && channels != 4) || rowBytes != (size_t)width * channels) png_longjmp(png, 1);

  /* Set for the allocation steps only, so that a jump from them reports memory; it goes back to
     bad data before the pixels are read. */
  code = kImgrexNoMemory;
  /* Dividing keeps the check itself from overflowing; rowBytes is at least 3 here. */
  if ((size_t)height > SIZE_MAX / rowBytes || (size_t)height > SIZE_MAX / sizeof(png_bytep)) png_longjmp(png, 1);
  rows = (unsigned char*)malloc(rowBytes * (size_t)height);
  rowPointers = (png_bytep*)malloc(sizeof(png_bytep) * (size_t)height);
  if (!rows || !rowPointers) png_longjmp(png, 1);
  code = kImgrexBadData;
  for (y = 0; y < (size_t)height; ++y) rowPointers[y] = rows + y * rowBytes;
  png_read_image(png, rowPointers);

  for (y = 0; y < (size_t)height; ++y) {
    const unsigned char* in = rows + y * rowBytes;
    /* PNG rows come top first and the output is bottom-up: with height 3, row 0 goes to output row
       2. */
    unsigned int* out = pixels + ((size_t)height - 1 - y) * (size_t)width;
    for (x = 0; x < (size_t)width; ++x, in += channels) {
      const unsigned int alpha = channels == 4 ? in[3] : 255u;
      /* PNG alpha is opacity, so it is turned round: 255 becomes 0 (opaque). An opaque 10, 20, 30
         gives 0x000A141E. */
      out[x] = ((255u - alpha) << 24) | ((unsigned int)in[0] << 16) | ((unsigned int)in[1] << 8) | in[2];
    }
  }
  free(rowPointers);
  free(rows);
  png_destroy_read_struct(&png, &info, NULL);
  return kImgrexOk;
}

/* ---- JPEG ---- */

struct JpegErrorManager {
  /* Must stay the first member: JpegErrorExit casts libjpeg's pointer to it back to the whole
     struct to reach jump. */
  struct jpeg_error_mgr base;
  jmp_buf jump;
};

static void JpegErrorExit(j_common_ptr common) {
  struct JpegErrorManager* manager = (struct JpegErrorManager*)common->err;
  longjmp(manager->jump, 1);
}

/* Replaces libjpeg's default output, which prints messages to stderr. */
static void JpegQuiet(j_common_ptr common) { (void)common; }

/* Reads the header; with pixels, decodes as well. */
static int JpegRun(const unsigned char* data, size_t size, int maxSide, unsigned int* pixels, int* width,
                   int* height) {
  struct jpeg_decompress_struct cinfo;
  struct JpegErrorManager errors;
  unsigned char* volatile row = NULL;
  volatile int code = kImgrexBadData;
  size_t x;

  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return kImgrexBadData;
  /* The error manager and the setjmp come before jpeg_create_decompress, which can already report
     an error through them. */
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  errors.base.output_message = JpegQuiet;
  if (setjmp(errors.jump)) {
    free(row);
    jpeg_destroy_decompress(&cinfo);
    return code;
  }
  jpeg_create_decompress(&cinfo);
  /* libjpeg reads straight from the caller's bytes, so they must stay valid until the decompressor
     is destroyed. */
  jpeg_mem_src(&cinfo, (unsigned char*)data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0) longjmp(errors.jump, 1);
  /* The library paints what a file cut short lacks in grey: the size the header claims is taken
   * only as far as the bytes after it can cover. Each block takes at least one bit, and a block
   * covers 64 pixels, more for a component sampled more coarsely than another. */
  {
    unsigned long long mostPerBit = 64, claimed;
    int maxH = 1, maxV = 1, c;
    for (c = 0; c < cinfo.num_components; ++c) {
      if (cinfo.comp_info[c].h_samp_factor > maxH) maxH = cinfo.comp_info[c].h_samp_factor;
      if (cinfo.comp_info[c].v_samp_factor > maxV) maxV = cinfo.comp_info[c].v_samp_factor;
    }
    for (c = 0; c < cinfo.num_components; ++c) {
      const int h = cinfo.comp_info[c].h_samp_factor, v = cinfo.comp_info[c].v_samp_factor;
      if (h > 0 && v > 0) {
        /* With luma sampled 2 x 2 and chroma 1 x 1, a chroma block covers 64 * 2 * 2 = 256 pixels
           and a luma block 64. The largest area counts, so the limit errs towards accepting. */
        const unsigned long long area = 64ull * (unsigned long long)((maxH + h - 1) / h) * (unsigned long long)((maxV + v - 1) / v);
        if (area > mostPerBit) mostPerBit = area;
      }
    }
    claimed = (unsigned long long)cinfo.image_width * cinfo.image_height;
    /* bytes_in_buffer is what remains after the header. 1000 bytes at 256 pixels a bit allow (8000
       + 8) * 256 = 2,050,048 pixels. */
    if (cinfo.image_width <= kImgrexMaxSide && cinfo.image_height <= kImgrexMaxSide && claimed <= kImgrexMaxPixels &&
        claimed > ((unsigned long long)cinfo.src->bytes_in_buffer * 8 + 8) * mostPerBit)
      longjmp(errors.jump, 1);
  }
  if (!pixels) {
    *width = (int)cinfo.image_width;
    *height = (int)cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return kImgrexOk;
  }
  if (cinfo.image_width > (JDIMENSION)maxSide || cinfo.image_height > (JDIMENSION)maxSide) {
    code = kImgrexTooLarge;
    longjmp(errors.jump, 1);
  }
  if (cinfo.image_width != (JDIMENSION)*width || cinfo.image_height != (JDIMENSION)*height) longjmp(errors.jump, 1);
  /* libjpeg turns YCCK into CMYK but not CMYK into RGB, so four-component pictures are finished in
     the loop below. The choice must be made before jpeg_start_decompress. */
  cinfo.out_color_space =
      (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != (JDIMENSION)*width || (cinfo.output_components != 3 && cinfo.output_components != 4))
    longjmp(errors.jump, 1);
  code = kImgrexNoMemory;
  row = (unsigned char*)malloc((size_t)cinfo.output_width * (size_t)cinfo.output_components);
  if (!row) longjmp(errors.jump, 1);
  code = kImgrexBadData;
  while (cinfo.output_scanline < cinfo.output_height) {
    /* Taken before the read, because jpeg_read_scanlines advances output_scanline. */
    const size_t y = cinfo.output_scanline;
    JSAMPROW rowPointer = row;
    const unsigned char* in = row;
    unsigned int* out = pixels + ((size_t)*height - 1 - y) * (size_t)*width;
    if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) longjmp(errors.jump, 1);
    for (x = 0; x < cinfo.output_width; ++x) {
      unsigned int r, g, b;
      if (cinfo.output_components == 4) {
        /* Inverted CMYK as the common writers store it. */
        const unsigned int k = in[3];
        /* k scales each colour: 255 leaves it as it is, 0 gives black, and 200 with k 128 gives
           100. */
        r = in[0] * k / 255u;
        g = in[1] * k / 255u;
        b = in[2] * k / 255u;
        in += 4;
      } else {
        r = in[0];
        g = in[1];
        b = in[2];
        in += 3;
      }
      out[x] = (r << 16) | (g << 8) | b;
    }
  }
  /* row is freed only after this call, as an error in it jumps to the block that frees row itself. */
  jpeg_finish_decompress(&cinfo);
  free(row);
  jpeg_destroy_decompress(&cinfo);
  return kImgrexOk;
}

int ImgrexJpegSize(const unsigned char* data, size_t size, int* width, int* height) {
  return JpegRun(data, size, 0, NULL, width, height);
}

int ImgrexJpegDecode(const unsigned char* data, size_t size, int maxSide, unsigned int* pixels, int width,
                     int height) {
  /* A null pixels must be refused here; JpegRun would take it for a size request and return
     success. */
  if (!pixels || width <= 0 || height <= 0) return kImgrexBadData;
  return JpegRun(data, size, maxSide, pixels, &width, &height);
}
