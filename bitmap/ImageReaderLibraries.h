/* libpng and libjpeg behind every reader of pictures: the importer, the template engine's picture
 * loader and the program's PNG reader all read through these calls, and nothing else of ours
 * reads with the libraries. So one set of rules bounds what any file costs, whichever reader
 * takes it: its processor time and memory stay in proportion to the pixels its data can give.
 *
 * - A size the file's data cannot fill is refused before a pixel is allocated for it. Only the
 *   bytes that can paint count: a PNG's image data chunks; a JPEG's scan data, not its tables,
 *   segment headers, padding between segments, fill bytes or anything after its end. Each of a
 *   JPEG's components must cover the canvas by itself, at its own sampling, from its share of the
 *   scans that name it: data for a coarsely sampled colour component does not pay for the
 *   luminance, and a scan that carries several components pays for each only its part.
 * - A PNG's ancillary chunks are skipped unread, but for the transparency and the two chunks
 *   that give its gamma: text, profiles and private chunks cost nothing however many or large.
 * - A JPEG with more scans than any encoder writes is refused while it is read (each scan is a
 *   pass over all of its blocks, however few bytes it holds).
 *
 * The libraries report errors through callbacks; every call catches them with setjmp/longjmp and
 * returns a code, so that no C++ exception ever crosses a library frame. */
#ifndef BW_IMAGE_READER_LIBRARIES_H
#define BW_IMAGE_READER_LIBRARIES_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A whole file: in memory (data, size), or an open file read from its start (file; the calls
 * move its position). */
struct BwImageSource {
  const unsigned char* data;
  size_t size;
  FILE* file;
};

enum BwImageReadCode {
  kBwImageOk = 0,
  kBwImageBadData = 1,  /* not a picture, damaged, or claiming more than its data can fill */
  kBwImageTooLarge = 2, /* beyond the caller's limits */
  kBwImageNoMemory = 3
};

/* The most scans a JPEG may have for each of its components: the common progressive scripts
 * write 6 for a grey picture and 10 for a colour one. */
#define kBwJpegMostScansPerComponent 32

/* The size of the picture, its header read by the library. A size beyond maxSide on a side or
 * maxPixels in all comes back as read, with kBwImageTooLarge. */
int BwPngReadSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                  int* height);
/* The same from a PNG's header fields alone, the library not asked: the checks on the size that
 * BwPngReadSize makes, without those of the library (a header's check sum, its chunk order). */
int BwPngReadHeaderSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                        int* height);
int BwJpegReadSize(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int* width,
                   int* height);

/* Decodes into 32-bit words 0xTTRRGGBB (transparency 0 opaque, 255 clear): rows[0] gets the top
 * row, each rows[i] width words. width and height must be the size read before. A PNG's
 * colours are corrected to the display's gamma when it says so and displayGamma is set. */
int BwPngReadPixels(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels, int displayGamma,
                    unsigned int* const* rows, int width, int height);
int BwJpegReadPixels(const struct BwImageSource* source, int maxSide, unsigned long long maxPixels,
                     unsigned int* const* rows, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
